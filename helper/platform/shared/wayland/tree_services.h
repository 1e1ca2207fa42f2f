#pragma once
// The displays, the spaces, the Dock and the application names of every Wayland backend,
// read from its tree.
//
// Displays: the active outputs in the tree's order, the main one being the output at
// 0,0 (the origin of the layout), else the first. Ids and UUID texts are hashed from
// make, model, serial and name. Spaces: one per output, type 4 (fullscreen) while its
// visible workspace shows a fullscreen view with no ordinary view in front of it, or a
// view is fullscreen over every output. The Dock is the largest strip that panels
// reserve on an output (the output's rectangle less its workspace's); none when none
// is reserved. Screen capture: never.

#include "helper/platform/shared/linux/application_identities.h"
#include "helper/platform/shared/wayland/compositor_tree.h"
#include "helper/platform/window_server.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::platform::wayland {

struct TreeDisplay {
  std::uint32_t id = 0;
  std::string uuid;
  Rect bounds;
};

// The displays of the tree's outputs, in order.
std::vector<TreeDisplay> displaysOf(const CompositorTree& tree);
std::uint32_t mainDisplayOf(const std::vector<TreeDisplay>& displays);
std::vector<SpaceRecord> spacesOf(const CompositorTree& tree);
std::optional<Rect> dockOf(const CompositorTree& tree);

// What the tree holds of the views of `pid`: those of the view with the lowest
// container id, so the identity does not change with the focus.
std::vector<WindowNaming> viewNamings(const CompositorTree& tree, pid_t pid);

// The spaces and the Dock from the tree `current` gives: the mirror after whatever
// barrier the backend takes for them; null when the desktop cannot be read.
std::unique_ptr<WindowServerLoader> makeTreeWindowServer(
    std::function<const CompositorTree*()> current);

}  // namespace tovrin::platform::wayland
