/*
 * Passes size queries to the host's callbacks and, on display, renders the current view and hands
 * over the pixels; either callback may be null.
 */
#include "docktile/platform/linux/host_dock_tile.h"

#include "docktile/platform/image_view_rendering.h"

namespace tovrin::docktile {

TileSize HostDockTile::size() const {
  TileSize size;
  if (tile_.size != nullptr) tile_.size(tile_.context, &size.width, &size.height);
  return size;
}

void HostDockTile::display() {
  if (tile_.display == nullptr) return;
  Image pixels = renderImageView(view_);
  // The buffer dies when this method returns, so the pointer is valid only during the call.
  tile_.display(tile_.context, pixels.rgba.data(), pixels.width, pixels.height);
}

}  // namespace tovrin::docktile
