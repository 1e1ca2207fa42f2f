#include "helper/platform/backends/sway/sway_windows.h"

namespace tovrin::platform::sway {

// One record refilled per view: each value keeps its kind, so is overwritten in place.
void readViews(SwayMirror& compositor, WindowInfoSink& sink) {
  const std::vector<wayland::View>& views = compositor.tree().views;
  sink.expect(views.size());
  WindowInfoRecord record;
  for (const wayland::View& view : views) {
    record.number = view.id;
    record.ownerPid = ownerOf(view.pid);
    record.bounds = InfoBounds{view.frame};
    record.layer = std::int64_t{0};
    record.isOnscreen = std::int64_t{view.visible ? 1 : 0};
    record.alpha = view.opacity;
    record.placedByDesktop = view.place == wayland::ViewPlace::tiled;
    sink.take(record);
  }
}

}  // namespace tovrin::platform::sway
