#pragma once
// The active displays and the camera-housing (notch) strip at the top of each screen.

#include "helper/platform/display_source.h"
#include "helper/platform/geometry.h"
#include "helper/windows/display_entry.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tovrin {

struct CameraHousingInset {
  double top = 0;  // points
  Size size;       // of the screen it was measured on
  bool operator==(const CameraHousingInset&) const = default;
};

using CameraHousingInsets = std::unordered_map<std::uint32_t, CameraHousingInset>;

// The screens with a top inset, by display id; a later screen with the same id wins.
CameraHousingInsets cameraHousingInsets(platform::DisplaySource& source);

// A fresh list in the platform's order; empty on any failure. An inset is applied only
// to a display whose bounds have exactly the size of the screen it was measured on.
std::vector<DisplayEntry> activeDisplays(platform::DisplaySource& source);

}  // namespace tovrin
