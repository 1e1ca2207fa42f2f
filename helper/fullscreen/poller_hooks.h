#pragma once
// The poller as the helper runs it: snapshots carry the Dock's frame from the cache,
// and each is followed by the fullscreen and screen-capture check with its window list.

#include "helper/fullscreen/dock_frame_cache.h"
#include "helper/fullscreen/fullscreen_monitor.h"
#include "helper/fullscreen/sky_light.h"
#include "helper/windows/poller.h"

namespace tovrin {

PollerServices fullscreenPollerServices(LineSink& output, const platform::Clock& clock,
                                        platform::Queue& mainQueue,
                                        platform::WindowSource& windowSource, AppDirectory& apps,
                                        DockFrameCache& dockFrame, SkyLight& skyLight,
                                        FullscreenMonitor& fullscreen);

}  // namespace tovrin
