#include "helper/platform/sway/sway_applications.h"

namespace tovrin::platform::sway {

std::optional<RunningApplication> SwayApplications::runningApplication(pid_t pid) {
  return identities_.identify(pid, [this, pid] {
    std::vector<WindowNaming> windows;
    const SwayTree& tree = compositor_.tree();
    if (auto found = tree.owners.find(pid); found != tree.owners.end())
      windows.push_back({found->second.appId, found->second.windowClass});
    return windows;
  });
}

std::optional<RunningApplication> SwayApplications::frontmostApplication() {
  if (!compositor_.synchronise()) return std::nullopt;
  // Read after synchronise, which may replace the tree.
  pid_t pid = compositor_.tree().focusedPid;
  if (pid <= 0) return std::nullopt;
  return runningApplication(pid);
}

}  // namespace tovrin::platform::sway
