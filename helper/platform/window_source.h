#pragma once
// The window server's list of on-screen windows (desktop elements excluded), front to
// back, as loosely typed records: any value may be missing or of the wrong kind, and the
// list as a whole may be unavailable, which is not the same as an empty list.

#include "helper/platform/geometry.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tovrin::platform {

struct InfoMissing {};
struct InfoOther {};  // present, but neither a number nor a rectangle dictionary
struct InfoBounds {
  std::optional<Rect> rect;  // a dictionary; absent when it does not convert to a rectangle
};

// One value of a window record.
using InfoValue = std::variant<InfoMissing, InfoOther, std::int64_t, double, InfoBounds>;

struct WindowInfoRecord {
  bool isDictionary = true;  // false models an element of the array that is not a record
  InfoValue number = InfoMissing{};
  InfoValue ownerPid = InfoMissing{};
  InfoValue bounds = InfoMissing{};
  InfoValue layer = InfoMissing{};
  InfoValue isOnscreen = InfoMissing{};
  InfoValue alpha = InfoMissing{};
};

class WindowSource {
 public:
  virtual ~WindowSource() = default;
  // The on-screen windows in the platform's order, or nothing when there is no list.
  virtual std::optional<std::vector<WindowInfoRecord>> copyWindowInfo() = 0;
  // A number that moves whenever the window list or the window server's spaces may have
  // changed, brought up to date as a list read now would be: while it stays the same,
  // both read as they did. Nothing when the backend cannot tell, which counts as a change
  // every time.
  virtual std::optional<std::uint64_t> changeCount() { return std::nullopt; }
};

}  // namespace tovrin::platform
