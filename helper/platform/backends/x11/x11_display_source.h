#pragma once
// The displays are the RandR monitors, the primary one first and main.

#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/shared/linux/mirror_display_source.h"

namespace tovrin::platform::x11 {

using X11DisplaySource = MirrorDisplaySource<X11Mirror>;

}  // namespace tovrin::platform::x11
