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
  // The desktop maximised or tiled it: it fills a display because the desktop put it
  // there (nothing else is on it, no panel takes a strip), not because it went
  // fullscreen, so it never counts as covering a display. Never set for a window in the
  // desktop's fullscreen state.
  bool placedByDesktop = false;
  bool operator==(const WindowEntry&) const = default;
};

}  // namespace tovrin
