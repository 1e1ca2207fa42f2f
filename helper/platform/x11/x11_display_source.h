#pragma once
// The displays are the RandR monitors, the primary one first and main.

#include "helper/platform/linux/mirror_display_source.h"
#include "helper/platform/x11/x11_desktop.h"

namespace tovrin::platform::x11 {

using X11DisplaySource = MirrorDisplaySource<Desktop>;

}  // namespace tovrin::platform::x11
