#include "helper/platform/backends/gnome/gnome_workspace_events.h"

namespace tovrin::platform::gnome {

DesktopActivity shellActivity(const ShellState& state) {
  DesktopActivity activity;
  for (const ShellWindow* window : state.onScreen()) {
    if (window->pid > 0 && layerOf(*window) == 0) activity.applicationPids.push_back(window->pid);
  }
  activity.activePid = state.focusedPid();
  if (state.size() > 0 || !state.monitors().empty()) activity.space = state.workspace();
  return activity;
}

}  // namespace tovrin::platform::gnome
