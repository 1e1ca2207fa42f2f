/*
 * Lists the active displays by asking the source first for their count, then for their ids, and
 * joins each id with its bounds and any matching inset from cameraHousingInsets. Nothing is cached
 * here.
 */
#include "helper/windows/displays.h"

#include <algorithm>

namespace tovrin {

CameraHousingInsets cameraHousingInsets(platform::DisplaySource& source) {
  CameraHousingInsets insets;
  for (const auto& screen : source.screens()) {
    // The negated comparison also skips a NaN inset, which `<= 0` would let through.
    if (!screen.screenNumber || !(screen.safeAreaTop > 0)) continue;
    insets[*screen.screenNumber] = {screen.safeAreaTop, screen.frameSize};
  }
  return insets;
}

std::vector<DisplayEntry> activeDisplays(platform::DisplaySource& source) {
  const auto counted = source.activeDisplayList({});
  if (counted.error != 0 || counted.count == 0) return {};

  std::vector<std::uint32_t> ids(counted.count, 0);
  const auto listed = source.activeDisplayList(ids);
  if (listed.error != 0) return {};

  const auto insets = cameraHousingInsets(source);
  // The count may change between the two calls. With room for 3 ids and 2 listed, n is 2 and the
  // unfilled zero id is dropped.
  const std::size_t n = std::min<std::size_t>(ids.size(), listed.count);
  std::vector<DisplayEntry> displays;
  displays.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    DisplayEntry entry{.id = ids[i], .bounds = source.displayBounds(ids[i])};
    // An inset measured on a screen of another size belongs to some other mode or
    // display; only an exact match is trusted.
    if (auto it = insets.find(entry.id); it != insets.end() &&
                                         it->second.size.width == entry.bounds.width &&
                                         it->second.size.height == entry.bounds.height) {
      entry.topInset = it->second.top;
    }
    displays.push_back(entry);
  }
  return displays;
}

}  // namespace tovrin
