#pragma once
// The window list, the displays and the window-server queries from the compositor's
// mirror.
//
// Window list: the on-screen views in the mirror's order (see sway_tree.h). Window
// number: the container id; owner: the view's pid; frame: the container's rectangle
// in layout coordinates with border and title bar; opacity: the view's where the
// compositor gives one, else 1. Every view is layer 0: tiled, floating and fullscreen
// views alike. Panels, bars and notifications are layer-shell surfaces, which the
// tree does not hold; they are not listed (the strip they reserve is the Dock).
//
// Displays: the active outputs in the tree's order, the main one being the output at
// 0,0 (the origin of the layout), else the first. Ids and UUID texts are hashed from
// make, model, serial and name. Spaces: one per output, type 4 (fullscreen) while its
// visible workspace shows a fullscreen view with no ordinary view in front of it, or a
// view is fullscreen over every output. The Dock is the largest strip that panels
// reserve on an output (the output's rectangle less its workspace's); none when none
// is reserved. Screen capture: never.

#include "helper/platform/backends/sway/sway_compositor.h"
#include "helper/platform/display_source.h"
#include "helper/platform/window_server.h"

#include <memory>
#include "helper/platform/window_source.h"

namespace tovrin::platform::sway {

// Hands `sink` the views of the compositor's mirror.
void readViews(Compositor& compositor, WindowInfoSink& sink);

struct SwayDisplay {
  std::uint32_t id = 0;
  std::string uuid;
  Rect bounds;
};

// The displays of the mirror's outputs, in order.
std::vector<SwayDisplay> displaysOf(const SwayTree& tree);
std::uint32_t mainDisplayOf(const std::vector<SwayDisplay>& displays);
std::vector<SpaceRecord> spacesOf(const SwayTree& tree);
std::optional<Rect> dockOf(const SwayTree& tree);

// The spaces and the Dock from the mirror, each after a barrier.
std::unique_ptr<WindowServerLoader> makeSwayWindowServer(Compositor& compositor);

}  // namespace tovrin::platform::sway
