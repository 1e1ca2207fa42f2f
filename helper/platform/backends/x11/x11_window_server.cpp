#include "helper/platform/backends/x11/x11_window_server.h"

#include "helper/platform/backends/x11/x11_window_source.h"

namespace tovrin::platform::x11 {
namespace {

constexpr std::uint32_t everyDesktop = 0xffffffffu;

bool onDesktop(const TopLevel& window, std::optional<std::uint32_t> current) {
  if (!current || !window.facts.desktop) return true;
  return *window.facts.desktop == *current || *window.facts.desktop == everyDesktop;
}

}  // namespace

std::optional<std::vector<SpaceRecord>> spacesOf(X11Mirror& desktop) {
  if (!desktop.synchronise()) return std::nullopt;
  const std::vector<Monitor>& monitors = desktop.monitors();
  std::vector<SpaceRecord> spaces(monitors.size());
  std::vector<bool> decided(monitors.size(), false);
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    spaces[i].displayIdentifier = monitors[i].uuid;
    spaces[i].currentSpaceType = ordinarySpaceType;
  }
  // The frontmost ordinary window on a monitor decides it: a fullscreen window there
  // that another window has come in front of no longer fills the display.
  std::optional<std::uint32_t> current = desktop.currentDesktop();
  desktop.mirror().forEachListed([&](const TopLevel& window) {
    if (layerOf(window.facts) != 0) return;  // docks, notifications, menus lie over anything
    Rect frame = frameOf(window);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      if (decided[i] || !intersects(frame, monitors[i].bounds)) continue;
      decided[i] = true;
      if (window.facts.fullscreen && !window.facts.hidden && onDesktop(window, current) &&
          covers(frame, monitors[i].bounds)) {
        spaces[i].currentSpaceType = fullscreenSpaceType;
      }
    }
  });
  return spaces;
}

std::optional<Rect> dockFrameOf(X11Mirror& desktop) {
  if (!desktop.synchronise()) return std::nullopt;
  std::optional<Rect> dock;
  desktop.mirror().forEachListed([&dock](const TopLevel& window) {
    if (!dock && window.facts.kind == WindowKind::dock) dock = frameOf(window);
  });
  return dock;
}

}  // namespace tovrin::platform::x11
