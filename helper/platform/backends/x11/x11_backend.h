#pragma once
// The X11 desktop backend: windows, displays, window-server queries, applications and
// workspace events from one X connection on the main loop; input, permissions and the
// responsible process from connections of their own; the shared Linux services.

#include "helper/platform/backend.h"

#include <string>

namespace tovrin::platform {

// Fills the desktop services of `backend` for the display `displayName` (dispatch and
// parent watch are left alone). Works, answering as without a desktop, while no server
// answers on that display, and connects once one does.
//
// The backend table's entry: true when DISPLAY names a display (its server is not
// asked), and the fill for that display with everything above.
bool probeX11Backend();
void fillX11Backend(Backend& backend, const BackendStart& start);

}  // namespace tovrin::platform
