#include "helper/platform/backends/gnome/gnome_workspace_events.h"

namespace tovrin::platform::gnome {

GnomeWorkspaceEvents::GnomeWorkspaceEvents(asio::io_context& mainLoop, Applications& apps)
    : events_(
          mainLoop, [&apps](pid_t pid) { return apps.runningApplication(pid); },
          lastingUnfocusedSeconds) {}

void GnomeWorkspaceEvents::update(const ShellState& state, bool initial) {
  DesktopActivity activity;
  activity.initial = initial;
  for (const ShellWindow* window : state.onScreen()) {
    if (window->pid > 0 && layerOf(*window) == 0) activity.applicationPids.push_back(window->pid);
  }
  activity.activePid = state.focusedPid();
  if (state.size() > 0 || !state.monitors().empty()) activity.space = state.workspace();
  events_.update(activity);
}

}  // namespace tovrin::platform::gnome
