#pragma once
// The window server's private library, opened at run time. Each function may be
// missing; a missing library gives no functions at all.

#include "helper/platform/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::platform {

// One element of the managed display spaces array.
struct SpaceRecord {
  bool isDictionary = true;
  std::optional<std::string> displayIdentifier;  // absent when missing or not a string
  bool hasCurrentSpace = true;                   // "Current Space" present and a dictionary
  std::optional<std::int64_t> currentSpaceType;  // absent when missing or not an integer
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
