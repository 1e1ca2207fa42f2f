#include "helper/input/input_access_line.h"

#include "helper/protocol/json_text.h"

namespace tovrin {

PermissionReading readPermissions(platform::Permissions& permissions) {
  PermissionReading reading;
  reading.listen = permissions.preflightListenEventAccess();
  reading.post = permissions.preflightPostEventAccess();
  reading.accessibility = permissions.isProcessTrusted();
  return reading;
}

std::string inputAccessLine(std::int64_t id, const PermissionReading& reading) {
  JSONObject object(160);
  object.string("type", "inputAccess").integer("id", id);
  object.boolean("listen", reading.listen);
  object.boolean("post", reading.post);
  object.boolean("accessibility", reading.accessibility);
  return object.finish();
}

}  // namespace tovrin
