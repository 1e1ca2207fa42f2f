#include "helper/platform/backends/kwin/kwin_windows.h"

namespace tovrin::platform::kwin {

void readWindowRecords(const KwinState& state, WindowInfoSink& sink) {
  sink.expect(state.windows.size());
  WindowInfoRecord record;  // refilled per window, each value overwritten in place
  for (const KwinWindow& window : state.windows) {
    if (!listed(window)) continue;
    record.number = window.id;
    record.ownerPid = ownerOf(window.pid);
    record.bounds = InfoBounds{window.frame};
    record.layer = layerOf(window);
    record.isOnscreen = std::int64_t{1};
    record.alpha = 1.0;
    record.placedByDesktop = window.maximized && !window.fullscreen;
    sink.take(record);
  }
}

}  // namespace tovrin::platform::kwin
