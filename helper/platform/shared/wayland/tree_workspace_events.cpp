#include "helper/platform/shared/wayland/tree_workspace_events.h"

namespace tovrin::platform::wayland {

DesktopActivity treeActivity(const CompositorTree& tree) {
  DesktopActivity activity;
  activity.applicationPids.reserve(tree.owners.size());
  for (const auto& [pid, owner] : tree.owners) activity.applicationPids.push_back(pid);
  activity.activePid = tree.focusedPid;
  if (tree.focusedWorkspace != 0) activity.space = tree.focusedWorkspace;
  return activity;
}

TreeWorkspaceEvents::TreeWorkspaceEvents(asio::io_context& mainLoop, Identify identify, Clock clock)
    : MirrorWorkspaceEvents(
          mainLoop, std::move(identify),
          std::chrono::duration<double>(lastingUnfocusedSpell).count(), treeActivity,
          [clock = std::move(clock)] {
            return std::chrono::duration<double>(clock().time_since_epoch()).count();
          }) {}

}  // namespace tovrin::platform::wayland
