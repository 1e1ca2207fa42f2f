#include "helper/platform/backends/x11/x11_workspace_events.h"

namespace tovrin::platform::x11 {

DesktopActivity desktopActivity(const DesktopState& state) {
  DesktopActivity activity;
  activity.applicationPids = state.managedPids;
  activity.activePid = state.activePid;
  if (state.currentDesktop) activity.space = *state.currentDesktop;
  return activity;
}

}  // namespace tovrin::platform::x11
