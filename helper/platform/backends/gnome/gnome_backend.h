#pragma once
// The GNOME Shell backend for Wayland sessions, through the Tovrin Shell extension.

#include "helper/platform/backend.h"

#include <string_view>

namespace tovrin::platform {

// The cheap test, from the environment alone: a Wayland session (WAYLAND_DISPLAY) of
// GNOME (XDG_CURRENT_DESKTOP names it).
bool gnomeSessionLikely();
bool gnomeSessionLikely(std::string_view waylandDisplay, std::string_view currentDesktop);

// Fills the desktop services of `backend` (dispatch and parent watch are left alone)
// from the Shell extension, asking it with a bounded wait. When the extension does not
// answer, the services answer as on a machine without a desktop until it does, and one
// line on standard error says how to install it. True when the extension answered.
//
// The backend table's entry: gnomeSessionLikely, and the fill with the shared Linux
// services.
bool probeGnomeBackend();
void fillGnomeBackend(Backend& backend, const BackendStart& start);

}  // namespace tovrin::platform
