#pragma once
// Workspace notifications from the X desktop's state after each update: a launch when a
// process first owns a managed window, an activation when the active window moves to
// another process (or back to the same one after a spell without an active window that
// lasted, or that the frontmost query answered), a termination when the process of an
// application seen before exits (a pidfd per application, waited on in the main loop),
// a space change when the current desktop changes. Handlers run on the main loop,
// posted in detection order, never inside the desktop's own update.

#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/shared/linux/mirror_workspace_events.h"

namespace tovrin::platform::x11 {

DesktopActivity desktopActivity(const DesktopState& state);

class X11WorkspaceEvents final : public MirrorWorkspaceEvents<DesktopState> {
 public:
  X11WorkspaceEvents(asio::io_context& mainLoop, Identify identify,
                     Now now = ApplicationEvents::steadySeconds)
      : MirrorWorkspaceEvents(mainLoop, std::move(identify), lastingNoActiveWindowSeconds,
                              desktopActivity, std::move(now)) {}

  // The window manager passes through "no active window" between two windows; a spell
  // shorter than this is that passage, a longer one a real absence.
  static constexpr double lastingNoActiveWindowSeconds = 0.5;
};

}  // namespace tovrin::platform::x11
