#include "helper/platform/backends/kwin/kwin_services.h"

#include "helper/platform/backends/sway/sway_services.h"
#include "helper/platform/backends/sway/wayland_client.h"
#include "helper/platform/shared/linux/accessibility_bus.h"
#include "helper/platform/shared/linux/mirror_window_server.h"

#include <algorithm>

namespace tovrin::platform::kwin {
namespace {

constexpr std::chrono::milliseconds waylandTimeout{500};

}  // namespace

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

std::unique_ptr<WindowServerLoader> makeKwinWindowServer(KwinSession& session) {
  // The spaces and the Dock are asked for right after the window list or the frontmost
  // application, whose barrier brought the mirror up to date: they read it as it is.
  MirrorWindowServerParts parts;
  parts.spaces = [&session]() -> std::optional<std::vector<SpaceRecord>> {
    if (!session.current()) return std::nullopt;
    return sway::spacesOf(session.tree());
  };
  parts.dock = [&session]() -> std::optional<Rect> {
    if (!session.current()) return std::nullopt;
    return sway::dockOf(session.tree());
  };
  parts.captured = [] { return false; };
  return std::make_unique<MirrorWindowServer>(std::move(parts));
}

bool KwinPermissions::preflightListenEventAccess() {
  return evdev::inputDevicesReadable(deviceFolder_);
}

bool KwinPermissions::preflightPostEventAccess() {
  auto globals = sway::waylandGlobals(waylandTimeout);
  return globals &&
         std::find(globals->begin(), globals->end(), "org_kde_kwin_fake_input") != globals->end();
}

bool KwinPermissions::isProcessTrusted() {
  return accessibilityBusAnswers();
}

}  // namespace tovrin::platform::kwin
