#include "helper/platform/backends/x11/x11_workspace_events.h"

namespace tovrin::platform::x11 {

void X11WorkspaceEvents::update(const DesktopState& state) {
  DesktopActivity activity;
  activity.initial = state.initial;
  activity.applicationPids = state.managedPids;
  activity.activePid = state.activePid;
  if (state.currentDesktop) activity.space = *state.currentDesktop;
  events_.update(activity);
}

}  // namespace tovrin::platform::x11
