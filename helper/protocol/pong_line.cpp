/*
 * Builds the pong reply with JSONObject, echoing the id it is given.
 */
#include "helper/protocol/pong_line.h"

#include "helper/protocol/json_text.h"

namespace tovrin {

std::string pongLine(std::int64_t id) {
  return JSONObject(32).string("type", "pong").integer("id", id).finish();
}

}  // namespace tovrin
