#include "helper/input/input_access_reply.h"

#include "helper/input/input_access_line.h"
#include "helper/platform/autorelease.h"

namespace tovrin {

void InputAccessReplies::request(std::int64_t id) {
  {
    std::lock_guard guard(lock_);
    waiting_.add(id);
    ++unanswered_;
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
  std::size_t sent = 0;
  answered.forEach([&](std::int64_t id) {
    output_.send(inputAccessLine(id, reading));
    ++sent;
  });
  std::lock_guard guard(lock_);
  unanswered_ -= sent;
  if (unanswered_ == 0) allAnswered_.notify_all();
}

bool InputAccessReplies::awaitAnswered(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  return allAnswered_.wait_until(guard, deadline, [this] { return unanswered_ == 0; });
}

}  // namespace tovrin
