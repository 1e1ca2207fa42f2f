#pragma once
// Workspace notifications from a Wayland backend's tree after each change: a launch for
// a process's first view after the helper started, an activation when the focus moves
// to another process's view (and again when it comes back after a lasting spell with
// no focused view), a termination when the process of an application seen before
// exits (a pidfd per application, waited on in the main loop), a space change when
// the focused workspace changes. Handlers run on the main loop, posted in detection
// order, never inside the mirror's own update.

#include "helper/platform/shared/linux/application_events.h"
#include "helper/platform/shared/wayland/compositor_tree.h"
#include "helper/platform/workspace_events.h"

#include <chrono>
#include <functional>
#include <optional>

namespace asio {
class io_context;
}

namespace tovrin::platform::wayland {

class TreeWorkspaceEvents final : public WorkspaceEvents {
 public:
  using Identify = ApplicationEvents::Identify;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  TreeWorkspaceEvents(asio::io_context& mainLoop, Identify identify,
                      Clock clock = std::chrono::steady_clock::now);

  void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) override {
    events_.addObserver(kind, std::move(handler));
  }

  // Compares the mirror with the last update and posts what changed.
  void update(const CompositorTree& tree, bool initial);

  // Without a focused view for this long, the next focused view is an activation even
  // when it belongs to the process that had the focus before.
  static constexpr std::chrono::milliseconds lastingUnfocusedSpell{1000};

 private:
  ApplicationEvents events_;
};

}  // namespace tovrin::platform::wayland
