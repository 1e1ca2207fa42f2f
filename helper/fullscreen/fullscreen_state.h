#pragma once
// Whether the frontmost application is in fullscreen, and on which displays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

struct FullscreenState {
  bool value = false;                     // at least one display is fullscreen
  std::optional<std::string> bundleId;    // the frontmost application's, when evaluated
  std::vector<std::uint32_t> displayIds;  // in display-list order, each at most once
  bool operator==(const FullscreenState&) const = default;
};

}  // namespace tovrin
