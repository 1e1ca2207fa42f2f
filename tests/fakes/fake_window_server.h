#pragma once
// A scripted window-server library: what each private function answers, how often the
// library was opened and each function called.

#include "helper/platform/window_server.h"

#include <optional>
#include <vector>

namespace tovrin::testing {

class FakeWindowServer final : public platform::WindowServerLoader {
 public:
  // The library as a whole; false makes open() find nothing.
  bool present = true;
  // Symbols; a false flag leaves that function unbound.
  bool hasConnection = true;
  bool hasSpaces = true;
  bool hasScreenWatcher = true;
  bool hasDockRect = true;

  std::int32_t connection = 7;
  std::optional<std::vector<platform::SpaceRecord>> spaces = std::vector<platform::SpaceRecord>{};
  bool screenWatched = false;
  std::int32_t dockStatus = 0;
  Rect dock{0, 1000, 1512, 70};

  int opens = 0;
  int spaceCalls = 0;
  int watcherCalls = 0;
  int dockCalls = 0;
  std::int32_t lastConnectionSeen = 0;

  std::optional<platform::WindowServerFunctions> open() override {
    ++opens;
    if (!present) return std::nullopt;
    platform::WindowServerFunctions f;
    if (hasConnection) f.mainConnectionID = [this] { return connection; };
    if (hasSpaces) {
      f.copyManagedDisplaySpaces = [this](std::int32_t c) {
        ++spaceCalls;
        lastConnectionSeen = c;
        return spaces;
      };
    }
    if (hasScreenWatcher) {
      f.isScreenWatcherPresent = [this] {
        ++watcherCalls;
        return screenWatched;
      };
    }
    if (hasDockRect) {
      f.getDockRectWithReason = [this](std::int32_t c, Rect* rect, std::int32_t* reason) {
        ++dockCalls;
        lastConnectionSeen = c;
        *rect = dock;
        *reason = 3;
        return dockStatus;
      };
    }
    return f;
  }

  // One well-formed record of the space list.
  static platform::SpaceRecord space(std::string identifier, std::int64_t type) {
    return {.displayIdentifier = std::move(identifier), .currentSpaceType = type};
  }
};

}  // namespace tovrin::testing
