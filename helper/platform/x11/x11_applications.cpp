#include "helper/platform/x11/x11_applications.h"

#include "helper/platform/queues.h"

namespace tovrin::platform::x11 {

std::optional<RunningApplication> X11Applications::runningApplication(pid_t pid) {
  return identities_.identify(pid, [this, pid] {
    std::vector<WindowNaming> windows;
    for (std::string& wmClass : desktop_.managedWindowClassesOf(pid))
      windows.push_back({{}, std::move(wmClass)});
    return windows;
  });
}

std::optional<RunningApplication> X11Applications::frontmostApplication() {
  std::optional<RunningApplication> application;
  if (desktop_.synchronise()) {
    if (pid_t pid = desktop_.frontmostPid(); pid > 0) application = runningApplication(pid);
  }
  // A timer's tick tells the host nothing, and may land in the window manager's brief
  // passage through no active window: only an answer to work the host asked for counts.
  if (!application && noFrontmost_ && !runningTimerWork()) noFrontmost_();
  return application;
}

}  // namespace tovrin::platform::x11
