#pragma once
// What /proc tells about a process: when it started, its environment, its program.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::platform {

// While it runs, when the process started (clock ticks after boot): a pid used again by
// a later process has another start time.
std::optional<std::uint64_t> processStartTime(pid_t pid);

// The process's environment as NUL-separated "NAME=value" entries, as it was at exec;
// nothing when it cannot be read (another user's process, or gone).
std::optional<std::string> processEnvironment(pid_t pid);

// The value of `name` in such an environment block.
std::optional<std::string> environmentValue(std::string_view environment, std::string_view name);

// The base name of the process's program; its command name when the program's path
// cannot be read; empty when neither can. File names are bytes: the name is made valid
// UTF-8.
std::string executableBaseName(pid_t pid);

}  // namespace tovrin::platform
