#pragma once
// The UUID text of each display of the current list, asked of the platform only when
// the list changes or a fresh reading is wanted: non-fresh checks run up to 60 times a
// second and the UUID of a display does not change while it stays connected.

#include "helper/platform/display_source.h"
#include "helper/windows/display_entry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

class DisplayUUIDs {
 public:
  explicit DisplayUUIDs(platform::DisplaySource& source) : source_(source) {}

  // Makes the UUIDs those of `displays`, asking the platform again when `fresh` or when
  // the list differs from the one they were read for.
  void update(std::span<const DisplayEntry> displays, bool fresh);
  // The UUID of a display of the last list; nothing when it has none or is not in it.
  std::optional<std::string_view> uuidOf(std::uint32_t display) const;

 private:
  platform::DisplaySource& source_;
  std::vector<DisplayEntry> displays_;             // the list the UUIDs were read for
  std::vector<std::optional<std::string>> uuids_;  // parallel to displays_
};

}  // namespace tovrin
