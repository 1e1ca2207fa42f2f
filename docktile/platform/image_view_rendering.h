#pragma once
// Draws an image view into pixels the way the Dock would show it: one pixel per point,
// transparent where the image does not cover the frame.

#include "docktile/platform/dock_tile.h"

namespace tovrin::docktile {

// Frames are cut to this many pixels a side; no Dock tile comes near it.
inline constexpr std::uint32_t maxTilePixels = 4096;

Image renderImageView(const ImageView& view);

}  // namespace tovrin::docktile
