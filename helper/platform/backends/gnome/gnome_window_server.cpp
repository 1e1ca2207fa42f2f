#include "helper/platform/backends/gnome/gnome_window_server.h"

#include "helper/platform/shared/linux/mirror_window_server.h"

namespace tovrin::platform::gnome {
namespace {

constexpr std::int64_t fullscreenSpace = 4;

}  // namespace

std::unique_ptr<WindowServerLoader> makeGnomeWindowServer(GnomeMirror& client,
                                                          std::function<bool()> captured) {
  MirrorWindowServerParts parts;
  parts.spaces = [&client]() -> std::optional<std::vector<SpaceRecord>> {
    if (!client.synchronise()) return std::nullopt;
    const std::vector<GnomeDisplay>& displays = client.displays();
    std::vector<Rect> bounds;
    bounds.reserve(displays.size());
    for (const GnomeDisplay& display : displays) bounds.push_back(display.bounds);
    std::vector<bool> fullscreen = fullscreenDisplays(client.state(), bounds);
    std::vector<SpaceRecord> spaces(displays.size());
    for (std::size_t i = 0; i < displays.size(); ++i) {
      spaces[i].displayIdentifier = displays[i].uuid;
      spaces[i].currentSpaceType = fullscreen[i] ? fullscreenSpace : 0;
    }
    return spaces;
  };
  parts.dock = [&client]() -> std::optional<Rect> {
    if (!client.synchronise()) return std::nullopt;
    return reservedStrip(client.state());
  };
  parts.captured = std::move(captured);
  return std::make_unique<MirrorWindowServer>(std::move(parts));
}

}  // namespace tovrin::platform::gnome
