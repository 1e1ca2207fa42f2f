#pragma once
// The Wayland backend for compositors that speak the i3 IPC (sway, and i3's protocol
// over SWAYSOCK or I3SOCK): windows, displays, window-server queries, applications and
// workspace events from one IPC connection on the main loop; input counts from the
// kernel's input devices.

#include "helper/platform/backend.h"

#include <string>

namespace tovrin::platform {

// A cheap probe: with WAYLAND_DISPLAY set, the first of SWAYSOCK and I3SOCK whose
// socket answers the version request within a short bound; empty when none does.
std::string swayBackendSocket();

// Fills the desktop services of `backend` for the compositor at `socketPath` (dispatch
// and parent watch are left alone). Answers as without a desktop while the compositor
// does not answer, and connects again once per resynchronisation interval.
//
// The backend table's entry: true when swayBackendSocket finds a socket, and the fill
// for it with the shared Linux services.
bool probeSwayBackend();
void fillSwayBackend(Backend& backend, const BackendStart& start);

}  // namespace tovrin::platform
