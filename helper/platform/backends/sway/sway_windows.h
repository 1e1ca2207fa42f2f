#pragma once
// The window list from the compositor's mirror: the on-screen views in the mirror's
// order (see compositor_tree.h). Window number: the container id; owner: the view's
// pid; frame: the container's rectangle in layout coordinates with border and title
// bar; opacity: the view's where the compositor gives one, else 1. Every view is layer
// 0: tiled, floating and fullscreen views alike. Panels, bars and notifications are
// layer-shell surfaces, which the tree does not hold; they are not listed (the strip
// they reserve is the Dock). The displays, spaces and Dock: see tree_services.h.

#include "helper/platform/backends/sway/sway_mirror.h"
#include "helper/platform/window_source.h"

namespace tovrin::platform::sway {

// Hands `sink` the views of the compositor's mirror.
void readViews(SwayMirror& compositor, WindowInfoSink& sink);

}  // namespace tovrin::platform::sway
