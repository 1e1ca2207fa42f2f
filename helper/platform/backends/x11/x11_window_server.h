#pragma once
// The window-server queries on the X desktop. The space map has one entry per monitor,
// keyed by its UUID text: type 4 (fullscreen) while a viewable fullscreen window of the
// current desktop covers the monitor with no ordinary window in front of it there,
// else 0. The Dock rectangle is the frame of the
// frontmost viewable dock window (a panel). Screen capture has no X signal: never.

#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/shared/linux/mirror_window_server.h"

namespace tovrin::platform::x11 {

std::optional<std::vector<SpaceRecord>> spacesOf(X11Mirror& desktop);
std::optional<Rect> dockFrameOf(X11Mirror& desktop);

class X11WindowServer final : public MirrorWindowServer {
 public:
  explicit X11WindowServer(X11Mirror& desktop)
      : MirrorWindowServer({[&desktop] { return spacesOf(desktop); },
                            [&desktop] { return dockFrameOf(desktop); },
                            {}}) {}
};

}  // namespace tovrin::platform::x11
