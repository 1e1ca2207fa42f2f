#pragma once
// Process information from the kernel: getpid/getppid, and executable paths from the
// /proc/<pid>/exe links.

#include "helper/platform/process_info.h"

#include <string_view>

namespace tovrin::platform {

class ProcProcessInfo final : public ProcessInfo {
 public:
  std::int32_t pid() override;
  std::int32_t parentPid() override;
  int pathOfPid(std::int32_t pid, std::span<char> buffer) override;
  // Asks the dynamic linker for the responsible-process function by its system name;
  // Linux has none, so this is null there.
  ResponsiblePidFunction lookUpResponsiblePidFunction() override;
};

// The kernel marks the link of an executable unlinked since launch with this suffix.
inline constexpr std::string_view deletedExecutableSuffix = " (deleted)";

}  // namespace tovrin::platform
