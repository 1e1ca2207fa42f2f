#include "helper/input/input_access_line.h"

#include "helper/protocol/json_text.h"

namespace tovrin {

std::string inputAccessLine(std::int64_t id, platform::Permissions& permissions) {
  JSONObject object(160);
  object.string("type", "inputAccess").integer("id", id);
  object.boolean("listen", permissions.preflightListenEventAccess());
  object.boolean("post", permissions.preflightPostEventAccess());
  object.boolean("accessibility", permissions.isProcessTrusted());
  return object.finish();
}

}  // namespace tovrin
