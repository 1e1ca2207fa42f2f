#pragma once
// One active display.

#include "helper/platform/geometry.h"

#include <cstdint>

namespace tovrin {

struct DisplayEntry {
  std::uint32_t id = 0;
  Rect bounds;          // global coordinates, the same space as window frames
  double topInset = 0;  // points of camera-housing strip at the top; 0 when none
  bool operator==(const DisplayEntry&) const = default;
};

}  // namespace tovrin
