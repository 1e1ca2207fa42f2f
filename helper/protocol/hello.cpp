/*
 * Builds the greeting from the protocol version and the process id, read anew on each call.
 */
#include "helper/protocol/hello.h"

#include "helper/protocol/constants.h"
#include "helper/protocol/json_text.h"

#include <unistd.h>

namespace tovrin {

std::string helloLine() {
  return JSONObject(64)
      .string("type", "hello")
      .integer("version", protocolVersion)
      .integer("pid", ::getpid())
      .finish();
}

}  // namespace tovrin
