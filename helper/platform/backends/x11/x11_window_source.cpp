#include "helper/platform/backends/x11/x11_window_source.h"

namespace tovrin::platform::x11 {

Rect frameOf(const TopLevel& window) {
  double border = 2.0 * window.border;
  return {static_cast<double>(window.x), static_cast<double>(window.y), window.width + border,
          window.height + border};
}

void fillRecord(WindowInfoRecord& record, const TopLevel& window) {
  record.isDictionary = true;
  record.number = static_cast<std::int64_t>(window.client);
  record.ownerPid = ownerOf(window.facts.pid);
  record.bounds = InfoBounds{frameOf(window)};
  record.layer = layerOf(window.facts);
  record.isOnscreen = std::int64_t{1};
  record.alpha = window.facts.alpha;
  // Maximised, or decorated by a manager that gave the frame its size (a tiling one
  // gives every window a whole monitor): the frame covers the monitor, the application
  // does not. Applications often stay maximised while fullscreen; the state wins.
  record.placedByDesktop =
      (window.facts.maximized || window.decorated()) && !window.facts.fullscreen;
}

// One record, refilled for each window: its values keep their kinds from one window to
// the next, so each is overwritten in place instead of the whole record being cleared.
void readListedWindows(X11Mirror& desktop, WindowInfoSink& sink) {
  sink.expect(desktop.mirror().size());
  WindowInfoRecord record;
  desktop.mirror().forEachListed([&](const TopLevel& window) {
    fillRecord(record, window);
    sink.take(record);
  });
}

}  // namespace tovrin::platform::x11
