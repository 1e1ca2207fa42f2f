#include "helper/platform/backends/sway/sway_services.h"

#include "helper/platform/shared/linux/display_identity.h"
#include "helper/platform/shared/linux/mirror_window_server.h"

#include <algorithm>

namespace tovrin::platform::sway {
namespace {

constexpr std::int64_t fullscreenSpace = 4;

}  // namespace

// One record refilled per view: each value keeps its kind, so is overwritten in place.
void readViews(Compositor& compositor, WindowInfoSink& sink) {
  const std::vector<View>& views = compositor.tree().views;
  sink.expect(views.size());
  WindowInfoRecord record;
  for (const View& view : views) {
    record.number = view.id;
    record.ownerPid = ownerOf(view.pid);
    record.bounds = InfoBounds{view.frame};
    record.layer = std::int64_t{0};
    record.isOnscreen = std::int64_t{view.visible ? 1 : 0};
    record.alpha = view.opacity;
    record.placedByDesktop = view.place == ViewPlace::tiled;
    sink.take(record);
  }
}

std::vector<SwayDisplay> displaysOf(const SwayTree& tree) {
  std::vector<SwayDisplay> displays;
  displays.reserve(tree.outputs.size());
  for (const Output& output : tree.outputs) {
    // Make, model and serial name the monitor; the connector name tells two alike apart.
    std::string identity = output.make + '\n' + output.model + '\n' + output.serial + '\n';
    SwayDisplay display;
    display.uuid = displayUUIDText(identity + output.name, {});
    display.id = displayIdFor(display.uuid);
    display.bounds = output.rect;
    displays.push_back(std::move(display));
  }
  return displays;
}

std::uint32_t mainDisplayOf(const std::vector<SwayDisplay>& displays) {
  for (const SwayDisplay& display : displays) {
    if (display.bounds.x == 0 && display.bounds.y == 0) return display.id;
  }
  return displays.empty() ? 0 : displays.front().id;
}

std::vector<SpaceRecord> spacesOf(const SwayTree& tree) {
  std::vector<SwayDisplay> displays = displaysOf(tree);
  std::vector<SpaceRecord> spaces(displays.size());
  std::vector<bool> decided(displays.size(), false);
  for (std::size_t i = 0; i < displays.size(); ++i) {
    spaces[i].displayIdentifier = displays[i].uuid;
    spaces[i].currentSpaceType = 0;
  }
  // The frontmost view of each output decides it.
  for (const View& view : tree.views) {
    if (view.place == ViewPlace::globalFullscreen) {
      for (auto& space : spaces) space.currentSpaceType = fullscreenSpace;
      return spaces;
    }
    if (view.output >= spaces.size() || decided[view.output]) continue;
    decided[view.output] = true;
    if (view.place == ViewPlace::fullscreen) spaces[view.output].currentSpaceType = fullscreenSpace;
  }
  return spaces;
}

std::optional<Rect> dockOf(const SwayTree& tree) {
  std::optional<Rect> dock;
  double largest = 0;
  auto consider = [&](Rect strip) {
    double area = strip.width * strip.height;
    if (strip.width > 0 && strip.height > 0 && area > largest) {
      largest = area;
      dock = strip;
    }
  };
  for (const Output& output : tree.outputs) {
    const Rect& o = output.rect;
    const Rect& u = output.usable;
    if (output.workspaceId == 0 || u.width <= 0 || u.height <= 0) continue;
    consider({o.x, o.y, o.width, u.y - o.y});                                     // top
    consider({o.x, u.y + u.height, o.width, o.y + o.height - (u.y + u.height)});  // bottom
    consider({o.x, o.y, u.x - o.x, o.height});                                    // left
    consider({u.x + u.width, o.y, o.x + o.width - (u.x + u.width), o.height});    // right
  }
  return dock;
}

std::unique_ptr<WindowServerLoader> makeSwayWindowServer(Compositor& compositor) {
  MirrorWindowServerParts parts;
  parts.spaces = [&compositor]() -> std::optional<std::vector<SpaceRecord>> {
    if (!compositor.synchronise()) return std::nullopt;
    return spacesOf(compositor.tree());
  };
  parts.dock = [&compositor]() -> std::optional<Rect> {
    if (!compositor.synchronise()) return std::nullopt;
    return dockOf(compositor.tree());
  };
  parts.captured = [] { return false; };
  return std::make_unique<MirrorWindowServer>(std::move(parts));
}

}  // namespace tovrin::platform::sway
