#include "helper/platform/shared/wayland/tree_workspace_events.h"

namespace tovrin::platform::wayland {

TreeWorkspaceEvents::TreeWorkspaceEvents(asio::io_context& mainLoop, Identify identify, Clock clock)
    : events_(mainLoop, std::move(identify),
              std::chrono::duration<double>(lastingUnfocusedSpell).count(),
              [clock = std::move(clock)] {
                return std::chrono::duration<double>(clock().time_since_epoch()).count();
              }) {}

void TreeWorkspaceEvents::update(const CompositorTree& tree, bool initial) {
  DesktopActivity activity;
  activity.initial = initial;
  activity.applicationPids.reserve(tree.owners.size());
  for (const auto& [pid, owner] : tree.owners) activity.applicationPids.push_back(pid);
  activity.activePid = tree.focusedPid;
  if (tree.focusedWorkspace != 0) activity.space = tree.focusedWorkspace;
  events_.update(activity);
}

}  // namespace tovrin::platform::wayland
