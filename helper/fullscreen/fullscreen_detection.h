#pragma once
// The two per-display fullscreen signals: a window of the frontmost process covering a
// display (allowing for the camera-housing strip), and the display's current space
// being a fullscreen space.

#include "helper/fullscreen/sky_light.h"
#include "helper/platform/display_source.h"
#include "helper/platform/geometry.h"
#include "helper/windows/display_entry.h"
#include "helper/windows/window_entry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Minimum x, minimum y, width and height of the standardised rectangles each differ by
// at most `tolerance`; any NaN fails.
bool rectsMatch(const Rect& a, const Rect& b, double tolerance);

// Ids of the displays that one of `pid`'s on-screen layer-0 windows covers, in display
// order. A window the desktop maximised or tiled covers nothing: without a menu bar or
// panel it fills its display and is still no fullscreen window. `into` is cleared first; reusing it
// spares an allocation per check.
void fullscreenDisplayIds(std::int32_t pid, std::span<const WindowEntry> windows,
                          std::span<const DisplayEntry> displays, double tolerance,
                          std::vector<std::uint32_t>& into);
std::vector<std::uint32_t> fullscreenDisplayIds(std::int32_t pid,
                                                std::span<const WindowEntry> windows,
                                                std::span<const DisplayEntry> displays,
                                                double tolerance);

// The display's UUID text, the identifier the space list uses for it.
std::optional<std::string> displayUUID(platform::DisplaySource& source, std::uint32_t display);

// Looks a display's UUID text up; the view must stay valid for the call it is used in.
using UUIDLookup = std::function<std::optional<std::string_view>(std::uint32_t display)>;

// Ids of the displays whose current space is a fullscreen space, in display order. A
// display's own entry decides; without a UUID or an entry, the "Main" entry does.
void fullscreenSpaceDisplayIds(std::span<const DisplayEntry> displays, const SpaceTypes& spaceTypes,
                               const UUIDLookup& uuidOf, std::vector<std::uint32_t>& into);
std::vector<std::uint32_t> fullscreenSpaceDisplayIds(std::span<const DisplayEntry> displays,
                                                     const SpaceTypes& spaceTypes,
                                                     const UUIDLookup& uuidOf);

}  // namespace tovrin
