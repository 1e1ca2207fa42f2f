#pragma once
// The Wayland backend for KDE Plasma: KWin runs a script of ours that reports the
// desktop to the helper over the session bus (see kwin_mirror.h); windows, displays,
// window-server queries, applications and workspace events come from that mirror,
// input from the kernel's input devices.

#include "helper/platform/backend.h"

namespace tovrin::platform {

// A cheap probe: WAYLAND_DISPLAY is set and org.kde.KWin has an owner on the session
// bus, asked within a short bound.
bool kwinBackendAvailable();

// Fills the desktop services of `backend` (dispatch and parent watch are left alone).
// Answers as without a desktop while KWin is not on the bus, and loads the script
// again when it comes back.
//
// The backend table's entry: kwinBackendAvailable, and the fill with the shared Linux
// services.
bool probeKwinBackend();
void fillKwinBackend(Backend& backend, const BackendStart& start);

}  // namespace tovrin::platform
