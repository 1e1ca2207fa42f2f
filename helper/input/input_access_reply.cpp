#include "helper/input/input_access_reply.h"

#include "helper/input/input_access_line.h"
#include "helper/platform/autorelease.h"

namespace tovrin {

void InputAccessReplies::request(std::int64_t id) {
  {
    std::lock_guard guard(lock_);
    waiting_.add(id);
    if (reading_) return;  // the reading under way answers this one too
    reading_ = true;
  }
  queue_.get().async([this] { readAndAnswer(); });
}

void InputAccessReplies::readAndAnswer() {
  platform::AutoreleaseScope scope;
  const PermissionReading reading = readPermissions(permissions_);
  IdRuns answered;
  {
    std::lock_guard guard(lock_);
    answered.swap(waiting_);
    reading_ = false;  // a request from now on waits for a reading of its own
  }
  answered.forEach([&](std::int64_t id) { output_.send(inputAccessLine(id, reading)); });
}

}  // namespace tovrin
