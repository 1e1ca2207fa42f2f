#pragma once
// When a fullscreen state is worth telling the host, and the line that tells it.

#include "helper/fullscreen/fullscreen_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovrin {

// Always for the first state; between two non-fullscreen states never; between two
// fullscreen states when the application or the displays (by position) differ.
bool shouldReport(const std::optional<FullscreenState>& previous, const FullscreenState& current);

// {"type":"frontmostFullscreen","id":…,"value":…,"bundleId":…,"displayIds":[…]}; without
// an id the "id" key is left out altogether, which marks the line as an event.
std::string fullscreenLine(std::optional<std::int64_t> id, const FullscreenState& state);

}  // namespace tovrin
