#pragma once
// Workspace notifications on a GNOME Shell desktop, from the Shell client's mirror:
// launches when a process first owns an ordinary window, activations when the focus
// moves to another process's window (or back after a lasting spell without focus),
// terminations when a process seen before exits, space changes when the active
// workspace changes (see ApplicationEvents).

#include "helper/platform/applications.h"
#include "helper/platform/backends/gnome/shell_state.h"
#include "helper/platform/shared/linux/mirror_workspace_events.h"

namespace tovrin::platform::gnome {

DesktopActivity shellActivity(const ShellState& state);

class GnomeWorkspaceEvents final : public MirrorWorkspaceEvents<ShellState> {
 public:
  GnomeWorkspaceEvents(asio::io_context& mainLoop, Applications& apps)
      : MirrorWorkspaceEvents(
            mainLoop, [&apps](pid_t pid) { return apps.runningApplication(pid); },
            lastingUnfocusedSeconds, shellActivity) {}

  // The Shell passes through "no focus" between two windows; a spell shorter than this
  // is that passage, a longer one a real absence.
  static constexpr double lastingUnfocusedSeconds = 0.5;
};

}  // namespace tovrin::platform::gnome
