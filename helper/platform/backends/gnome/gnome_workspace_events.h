#pragma once
// Workspace notifications on a GNOME Shell desktop, from the Shell client's mirror.

#include "helper/platform/applications.h"
#include "helper/platform/backends/gnome/shell_state.h"
#include "helper/platform/shared/linux/application_events.h"
#include "helper/platform/workspace_events.h"

namespace asio {
class io_context;
}

namespace tovrin::platform::gnome {

// Launches when a process first owns an ordinary window, activations when the focus
// moves to another process's window (or back after a lasting spell without focus),
// terminations when a process seen before exits, space changes when the active
// workspace changes (see ApplicationEvents).
class GnomeWorkspaceEvents final : public WorkspaceEvents {
 public:
  GnomeWorkspaceEvents(asio::io_context& mainLoop, Applications& apps);
  void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) override {
    events_.addObserver(kind, std::move(handler));
  }
  void update(const ShellState& state, bool initial);

  // The Shell passes through "no focus" between two windows; a spell shorter than this
  // is that passage, a longer one a real absence.
  static constexpr double lastingUnfocusedSeconds = 0.5;

 private:
  ApplicationEvents events_;
};

}  // namespace tovrin::platform::gnome
