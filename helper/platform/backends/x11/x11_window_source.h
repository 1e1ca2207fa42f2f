#pragma once
// The window list from the desktop's mirror, front to back, after a round trip that
// brings the mirror up to date. Window number: the client window; owner: the client's
// pid; frame: the top-level (frame) window with its borders, in root coordinates.

#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/shared/linux/mirror_window_source.h"
#include "helper/platform/window_source.h"

namespace tovrin::platform::x11 {

// Hands `sink` the listed windows of the desktop's mirror.
void readListedWindows(X11Mirror& desktop, WindowInfoSink& sink);

class X11WindowSource final : public MirrorWindowSource<X11Mirror> {
 public:
  explicit X11WindowSource(X11Mirror& desktop) : MirrorWindowSource(desktop, readListedWindows) {}
};

// Makes `record` that of one listed window; the owner is missing when no pid is known.
void fillRecord(WindowInfoRecord& record, const TopLevel& window);
Rect frameOf(const TopLevel& window);

}  // namespace tovrin::platform::x11
