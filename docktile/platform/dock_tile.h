#pragma once
// The tile the Dock hands the plug-in, and the image view that becomes its content.

#include "docktile/platform/image.h"

namespace tovrin::docktile {

struct TileSize {
  double width = 0;
  double height = 0;
  bool operator==(const TileSize&) const = default;
};

enum class ImageScaling {
  proportionallyDown = 0,
  axesIndependently = 1,
  none = 2,
  proportionallyUpOrDown = 3,  // keep the aspect ratio, fit the frame, centred
};

struct ImageView {
  TileSize frame;  // origin 0, 0
  ImageRef image;
  ImageScaling scaling = ImageScaling::proportionallyDown;
};

class DockTile {
 public:
  virtual ~DockTile() = default;
  virtual TileSize size() const = 0;
  virtual void setContentView(ImageView view) = 0;
  // Shows the content view as the tile.
  virtual void display() = 0;
};

}  // namespace tovrin::docktile
