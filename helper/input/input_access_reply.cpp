#include "helper/input/input_access_reply.h"

#include "helper/input/input_access_line.h"
#include "helper/platform/autorelease.h"

namespace tovrin {

void submitInputAccess(platform::Queue& permissionQueue, std::int64_t id,
                       platform::Permissions& permissions, LineSink& output) {
  permissionQueue.async([id, &permissions, &output] {
    platform::AutoreleaseScope scope;
    output.send(inputAccessLine(id, permissions));
  });
}

}  // namespace tovrin
