#include "helper/platform/shared/wayland/tree_services.h"

#include "helper/platform/shared/linux/display_identity.h"
#include "helper/platform/shared/linux/mirror_window_server.h"

#include <utility>

namespace tovrin::platform::wayland {
namespace {

constexpr std::int64_t fullscreenSpace = 4;

}  // namespace

std::vector<TreeDisplay> displaysOf(const CompositorTree& tree) {
  std::vector<TreeDisplay> displays;
  displays.reserve(tree.outputs.size());
  for (const Output& output : tree.outputs) {
    // Make, model and serial name the monitor; the connector name tells two alike apart.
    std::string identity = output.make + '\n' + output.model + '\n' + output.serial + '\n';
    TreeDisplay display;
    display.uuid = displayUUIDText(identity + output.name, {});
    display.id = displayIdFor(display.uuid);
    display.bounds = output.rect;
    displays.push_back(std::move(display));
  }
  return displays;
}

std::uint32_t mainDisplayOf(const std::vector<TreeDisplay>& displays) {
  for (const TreeDisplay& display : displays) {
    if (display.bounds.x == 0 && display.bounds.y == 0) return display.id;
  }
  return displays.empty() ? 0 : displays.front().id;
}

std::vector<SpaceRecord> spacesOf(const CompositorTree& tree) {
  std::vector<TreeDisplay> displays = displaysOf(tree);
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

std::optional<Rect> dockOf(const CompositorTree& tree) {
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

std::vector<WindowNaming> viewNamings(const CompositorTree& tree, pid_t pid) {
  std::vector<WindowNaming> windows;
  if (auto found = tree.owners.find(pid); found != tree.owners.end())
    windows.push_back({found->second.appId, found->second.windowClass});
  return windows;
}

std::unique_ptr<WindowServerLoader> makeTreeWindowServer(
    std::function<const CompositorTree*()> current) {
  MirrorWindowServerParts parts;
  parts.spaces = [current]() -> std::optional<std::vector<SpaceRecord>> {
    const CompositorTree* tree = current();
    if (tree == nullptr) return std::nullopt;
    return spacesOf(*tree);
  };
  parts.dock = [current = std::move(current)]() -> std::optional<Rect> {
    const CompositorTree* tree = current();
    if (tree == nullptr) return std::nullopt;
    return dockOf(*tree);
  };
  parts.captured = [] { return false; };
  return std::make_unique<MirrorWindowServer>(std::move(parts));
}

}  // namespace tovrin::platform::wayland
