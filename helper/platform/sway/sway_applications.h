#pragma once
// Running applications under the compositor. A pid is a running application while its
// process exists. Its bundle identifier is the app id of its views when an installed
// desktop entry has that id (for an XWayland view, the entry its X11 class matches),
// else absent; its name is that entry's Name, else the app id or class, else the base
// name of its program. The view with the lowest container id speaks for a process with
// several, so the identity does not change with the focus. The frontmost application
// owns the focused view; there is none while no view has the focus.

#include "helper/platform/applications.h"
#include "helper/platform/linux/desktop_entries.h"
#include "helper/platform/linux/process_lifetimes.h"
#include "helper/platform/sway/sway_compositor.h"

namespace tovrin::platform::sway {

class SwayApplications final : public Applications {
 public:
  SwayApplications(Compositor& compositor, DesktopEntries entries)
      : compositor_(compositor), entries_(std::move(entries)) {}

  std::optional<RunningApplication> runningApplication(pid_t pid) override;
  std::optional<RunningApplication> frontmostApplication() override;

 private:
  Compositor& compositor_;
  DesktopEntries entries_;
  ProcessLifetimes lifetimes_;  // whether a process runs, without /proc while it does
};

}  // namespace tovrin::platform::sway
