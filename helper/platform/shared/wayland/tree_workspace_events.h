#pragma once
// Workspace notifications from a Wayland backend's tree after each change: a launch for
// a process's first view after the helper started, an activation when the focus moves
// to another process's view (and again when it comes back after a lasting spell with
// no focused view), a termination when the process of an application seen before
// exits (a pidfd per application, waited on in the main loop), a space change when
// the focused workspace changes. Handlers run on the main loop, posted in detection
// order, never inside the mirror's own update.

#include "helper/platform/shared/linux/mirror_workspace_events.h"
#include "helper/platform/shared/wayland/compositor_tree.h"

#include <chrono>
#include <functional>

namespace tovrin::platform::wayland {

DesktopActivity treeActivity(const CompositorTree& tree);

class TreeWorkspaceEvents final : public MirrorWorkspaceEvents<CompositorTree> {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  TreeWorkspaceEvents(asio::io_context& mainLoop, Identify identify,
                      Clock clock = std::chrono::steady_clock::now);

  // Without a focused view for this long, the next focused view is an activation even
  // when it belongs to the process that had the focus before.
  static constexpr std::chrono::milliseconds lastingUnfocusedSpell{1000};
};

}  // namespace tovrin::platform::wayland
