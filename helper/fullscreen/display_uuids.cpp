/*
 * Caches UUID texts by display list position; uuidOf answers only for the list last given to
 * update.
 */
#include "helper/fullscreen/display_uuids.h"

#include "helper/fullscreen/fullscreen_detection.h"

#include <algorithm>

namespace tovrin {

void DisplayUUIDs::update(std::span<const DisplayEntry> displays, bool fresh) {
  if (!fresh && std::equal(displays.begin(), displays.end(), displays_.begin(), displays_.end())) {
    return;
  }
  displays_.assign(displays.begin(), displays.end());
  uuids_.clear();
  // Pushes an entry even when there is no UUID, which keeps both vectors aligned by index.
  for (const DisplayEntry& display : displays_) uuids_.push_back(displayUUID(source_, display.id));
}

std::optional<std::string_view> DisplayUUIDs::uuidOf(std::uint32_t display) const {
  for (std::size_t i = 0; i < displays_.size(); ++i) {
    if (displays_[i].id == display) {
      if (!uuids_[i]) return std::nullopt;
      // The view points into uuids_, so the next re-reading update invalidates it.
      return std::string_view(*uuids_[i]);
    }
  }
  return std::nullopt;
}

}  // namespace tovrin
