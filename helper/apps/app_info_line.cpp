/*
 * Builds the appInfo reply in a fixed member order, passing an absent bundle id or name on as an
 * empty optional.
 */
#include "helper/apps/app_info_line.h"

#include "helper/protocol/json_text.h"

namespace tovrin {

std::string appInfoLine(std::int64_t id, std::int32_t pid, const AppIdentity& identity) {
  return JSONObject(160)
      .string("type", "appInfo")
      .integer("id", id)
      .integer("pid", pid)
      .string("bundleId", identity.bundleId)
      .string("appName", identity.name)
      .finish();
}

}  // namespace tovrin
