#pragma once

#include <cstdint>
#include <string>

namespace tovrin {

// {"type":"pong","id":…}: the answer to "ping".
std::string pongLine(std::int64_t id);

}  // namespace tovrin
