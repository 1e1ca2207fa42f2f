#pragma once
// The window server's private library, opened at run time. Each function may be
// missing; a missing library gives no functions at all.

#include "helper/platform/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform {

// The type of a display's current space, as the window server reports it. Only a
// fullscreen space is told apart from the rest.
using SpaceType = std::int64_t;
inline constexpr SpaceType ordinarySpaceType = 0;
inline constexpr SpaceType fullscreenSpaceType = 4;

// The display identifier of the space that stands for every display without an entry of
// its own (or without a UUID).
inline constexpr std::string_view mainDisplayIdentifier = "Main";

// One element of the managed display spaces array.
struct SpaceRecord {
  bool isDictionary = true;
  std::optional<std::string> displayIdentifier;  // absent when missing or not a string
  bool hasCurrentSpace = true;                   // "Current Space" present and a dictionary
  std::optional<SpaceType> currentSpaceType;     // absent when missing or not an integer
};

struct WindowServerFunctions {
  // Each is empty when its symbol is missing.
  std::function<std::int32_t()> mainConnectionID;
  // Nothing stands for the null array.
  std::function<std::optional<std::vector<SpaceRecord>>(std::int32_t connection)>
      copyManagedDisplaySpaces;
  std::function<bool()> isScreenWatcherPresent;
  // Returns the status (0 on success) and fills the rectangle and the reason.
  std::function<std::int32_t(std::int32_t connection, Rect* rect, std::int32_t* reason)>
      getDockRectWithReason;
};

class WindowServerLoader {
 public:
  virtual ~WindowServerLoader() = default;
  // Opens the library and binds its functions; nothing when the library is missing.
  // The caller opens it at most once per process.
  virtual std::optional<WindowServerFunctions> open() = 0;
};

}  // namespace tovrin::platform
