#pragma once
// Running applications: who owns a process, and which application is frontmost.

#include <sys/types.h>
#include <optional>
#include <string>

namespace tovrin::platform {

struct RunningApplication {
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  pid_t processIdentifier = -1;  // may be -1 when the application has none
  bool operator==(const RunningApplication&) const = default;
};

class Applications {
 public:
  virtual ~Applications() = default;
  // The running application with that pid, or nothing.
  virtual std::optional<RunningApplication> runningApplication(pid_t pid) = 0;
  // The frontmost running application, or nothing.
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
};

}  // namespace tovrin::platform
