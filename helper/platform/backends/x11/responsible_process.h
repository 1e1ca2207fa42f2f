#pragma once
// Who answers for a process on an X11 desktop: the nearest ancestor that owns a
// viewable top-level window, the application the user sees, rather than whichever
// shell or launcher sits in between. The owner of a window is the process the server
// knows as its client (X-Resource), or, on a server without that extension, the
// _NET_WM_PID the window carries.

#include "helper/platform/process_info.h"
#include "helper/platform/shared/linux/proc_process_info.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <unordered_set>

namespace tovrin::platform::x11 {

// The parent of `pid` from /proc; nothing once the process is gone.
std::optional<pid_t> parentPidOf(pid_t pid);

// The nearest strict ancestor of `pid` found in `owners`, or 0 when none is.
pid_t nearestAncestorIn(pid_t pid, const std::unordered_set<pid_t>& owners,
                        const std::function<std::optional<pid_t>(pid_t)>& parentOf);

// The responsible process of `pid` on the desktop DISPLAY names, 0 for none (no
// desktop, or no ancestor with a window). The shape of the system's function, so it
// can stand in for it; each call asks the server afresh.
std::int32_t responsiblePidOnDesktop(std::int32_t pid);

// The kernel's process information, with responsiblePidOnDesktop as the responsible-
// process function.
class DesktopProcessInfo final : public ProcessInfo {
 public:
  std::int32_t pid() override { return proc_.pid(); }
  std::int32_t parentPid() override { return proc_.parentPid(); }
  int pathOfPid(std::int32_t pid, std::span<char> buffer) override {
    return proc_.pathOfPid(pid, buffer);
  }
  ResponsiblePidFunction lookUpResponsiblePidFunction() override {
    return &responsiblePidOnDesktop;
  }

 private:
  ProcProcessInfo proc_;
};

}  // namespace tovrin::platform::x11
