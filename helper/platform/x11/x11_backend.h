#pragma once
// The X11 desktop backend: windows, displays, window-server queries, applications and
// workspace events from one X connection on the main loop; input, permissions and the
// responsible process from connections of their own; the shared Linux services.

#include "helper/platform/backend.h"


namespace tovrin::platform {

// True when DISPLAY names a display; its server is not asked.
bool probeX11Backend();

// Fills the services of `backend` for the display DISPLAY names. Works, answering as
// without a desktop, while no server answers on that display, and connects once one
// does; input counting, permissions and the responsible process need a server at once.
void fillX11Backend(Backend& backend, const BackendStart& start);

}  // namespace tovrin::platform
