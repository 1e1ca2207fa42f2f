#pragma once
// The window server on a GNOME Shell desktop: a display's space is fullscreen while a
// fullscreen window of the active workspace covers it with no ordinary window in front;
// the Dock is the largest strip the panels reserve; the screen is watched while the
// capture sample says so.

#include "helper/platform/backends/gnome/gnome_mirror.h"
#include "helper/platform/window_server.h"

#include <functional>
#include <memory>

namespace tovrin::platform::gnome {

// The screen counts as captured while `captured` says so; it reads what its sources last
// heard, without a call.
std::unique_ptr<WindowServerLoader> makeGnomeWindowServer(GnomeMirror& client,
                                                          std::function<bool()> captured);

}  // namespace tovrin::platform::gnome
