#pragma once
// The on-screen windows as records the rest of the helper can trust.

#include "helper/platform/window_source.h"
#include "helper/windows/window_entry.h"

#include <optional>
#include <vector>

namespace tovrin {

// The windows in the platform's order, malformed records dropped and missing layer,
// on-screen flag and opacity defaulted (0, true, 1.0). Nothing when the platform gives
// no list, which callers treat apart from an empty one. Keeps no state.
std::optional<std::vector<WindowEntry>> readWindowList(platform::WindowSource& source);

}  // namespace tovrin
