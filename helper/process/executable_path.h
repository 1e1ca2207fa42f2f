#pragma once
// The absolute path of a process's executable, as text.

#include "helper/platform/process_info.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovrin {

// Nothing when the platform cannot say. At most processPathBufferBytes bytes of path,
// never refused for bad UTF-8: invalid sequences become U+FFFD.
std::optional<std::string> executablePath(platform::ProcessInfo& process, std::int32_t pid);

}  // namespace tovrin
