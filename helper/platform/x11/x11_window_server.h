#pragma once
// The window-server queries on the X desktop. The space map has one entry per monitor,
// keyed by its UUID text: type 4 (fullscreen) while a viewable fullscreen window of the
// current desktop covers the monitor with no ordinary window in front of it there,
// else 0. The Dock rectangle is the frame of the
// frontmost viewable dock window (a panel). Screen capture has no X signal: never.

#include "helper/platform/window_server.h"
#include "helper/platform/x11/x11_desktop.h"

namespace tovrin::platform::x11 {

class X11WindowServer final : public WindowServerLoader {
 public:
  explicit X11WindowServer(Desktop& desktop) : desktop_(desktop) {}
  std::optional<WindowServerFunctions> open() override;

 private:
  Desktop& desktop_;
};

std::optional<std::vector<SpaceRecord>> spacesOf(Desktop& desktop);
std::optional<Rect> dockFrameOf(Desktop& desktop);

}  // namespace tovrin::platform::x11
