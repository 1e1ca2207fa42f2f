#include "helper/fullscreen/poller_hooks.h"

namespace tovrin {

PollerServices fullscreenPollerServices(LineSink& output, const platform::Clock& clock,
                                        platform::Queue& mainQueue,
                                        platform::WindowSource& windowSource, AppDirectory& apps,
                                        DockFrameCache& dockFrame, SkyLight& skyLight,
                                        FullscreenMonitor& fullscreen) {
  return {
      .output = output,
      .clock = clock,
      .mainQueue = mainQueue,
      .windowSource = windowSource,
      .apps = apps,
      .dockFrame =
          [&dockFrame, &skyLight, &clock] {
            return dockFrame.current(clock.monotonicNow(),
                                     [&skyLight] { return skyLight.dockRect(); });
          },
      .afterSnapshot =
          [&fullscreen](const std::vector<WindowEntry>& windows,
                        std::optional<std::uint64_t> listChanges) {
            fullscreen.check(&windows, false, listChanges);
          },
      .rateChanged = [&fullscreen](double hz) { fullscreen.updateIdleTimer(hz); },
  };
}

}  // namespace tovrin
