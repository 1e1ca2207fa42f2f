#include "helper/fullscreen/fullscreen_detection.h"

#include "helper/protocol/constants.h"

#include <algorithm>
#include <cmath>

namespace tovrin {
namespace {

// The rectangle with a non-negative size, as the platform's accessors see it.
Rect standardised(const Rect& r) {
  // A negative width means that x is the right edge: x 100 with width -30 becomes x 70 with width
  // 30.
  Rect s = r;
  if (s.width < 0) {
    s.x += s.width;
    s.width = -s.width;
  }
  if (s.height < 0) {
    s.y += s.height;
    s.height = -s.height;
  }
  return s;
}

// False for NaN, so any NaN fails the match.
bool within(double a, double b, double tolerance) {
  return std::fabs(a - b) <= tolerance;
}

}  // namespace

// The tolerance is inclusive and applies to each value alone: with 2, an x of 0 matches 2 but not
// 3.
bool rectsMatch(const Rect& a, const Rect& b, double tolerance) {
  const Rect sa = standardised(a);
  const Rect sb = standardised(b);
  return within(sa.x, sb.x, tolerance) && within(sa.y, sb.y, tolerance) &&
         within(sa.width, sb.width, tolerance) && within(sa.height, sb.height, tolerance);
}

void fullscreenDisplayIds(std::int32_t pid, std::span<const WindowEntry> windows,
                          std::span<const DisplayEntry> displays, double tolerance,
                          std::vector<std::uint32_t>& into) {
  into.clear();
  for (const DisplayEntry& display : displays) {
    const Rect& bounds = display.bounds;
    const double inset = display.topInset;
    const Rect belowStrip{bounds.x, bounds.y + inset, bounds.width, bounds.height - inset};
    const bool covered = std::any_of(windows.begin(), windows.end(), [&](const WindowEntry& w) {
      if (w.pid != pid || w.layer != 0 || !w.onScreen || w.placedByDesktop) return false;
      return rectsMatch(w.frame, bounds, tolerance) ||
             (inset > 0 && rectsMatch(w.frame, belowStrip, tolerance));
    });
    if (covered) into.push_back(display.id);
  }
}

std::vector<std::uint32_t> fullscreenDisplayIds(std::int32_t pid,
                                                std::span<const WindowEntry> windows,
                                                std::span<const DisplayEntry> displays,
                                                double tolerance) {
  std::vector<std::uint32_t> ids;
  fullscreenDisplayIds(pid, windows, displays, tolerance, ids);
  return ids;
}

std::optional<std::string> displayUUID(platform::DisplaySource& source, std::uint32_t display) {
  return source.displayUUID(display);
}

void fullscreenSpaceDisplayIds(std::span<const DisplayEntry> displays, const SpaceTypes& spaceTypes,
                               const UUIDLookup& uuidOf, std::vector<std::uint32_t>& into) {
  into.clear();
  const auto main = spaceTypes.find(platform::mainDisplayIdentifier);
  // The fallback for displays without an entry of their own; false when there is no main entry
  // either.
  const bool mainIsFullscreen =
      main != spaceTypes.end() && main->second == platform::fullscreenSpaceType;
  for (const DisplayEntry& display : displays) {
    bool fullscreen = mainIsFullscreen;
    if (std::optional<std::string_view> uuid = uuidOf(display.id)) {
      if (auto own = spaceTypes.find(*uuid); own != spaceTypes.end()) {
        // Replaces the fallback even when the answer is no, so a fullscreen main entry cannot mark
        // a display whose own entry shows another type of space.
        fullscreen = own->second == platform::fullscreenSpaceType;
      }
    }
    if (fullscreen) into.push_back(display.id);
  }
}

std::vector<std::uint32_t> fullscreenSpaceDisplayIds(std::span<const DisplayEntry> displays,
                                                     const SpaceTypes& spaceTypes,
                                                     const UUIDLookup& uuidOf) {
  std::vector<std::uint32_t> ids;
  fullscreenSpaceDisplayIds(displays, spaceTypes, uuidOf, ids);
  return ids;
}

}  // namespace tovrin
