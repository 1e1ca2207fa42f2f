#pragma once
// One on-screen window as the window server reports it.

#include "helper/platform/geometry.h"

#include <cstdint>

namespace tovrin {

struct WindowEntry {
  std::int64_t wid = 0;    // the window server's window number
  std::int32_t pid = 0;    // owner process
  std::int64_t layer = 0;  // 0 for ordinary windows
  Rect frame;              // exactly as reported, in global coordinates
  bool onScreen = true;
  double alpha = 1.0;  // 0 transparent to 1 opaque
  bool operator==(const WindowEntry&) const = default;
};

}  // namespace tovrin
