#include "helper/platform/shared/linux/mirror_window_server.h"

namespace tovrin::platform {

std::optional<WindowServerFunctions> MirrorWindowServer::open() {
  WindowServerFunctions functions;
  functions.mainConnectionID = [] { return std::int32_t{1}; };
  functions.copyManagedDisplaySpaces = [spaces = parts_.spaces](std::int32_t) { return spaces(); };
  functions.isScreenWatcherPresent = parts_.captured;
  functions.getDockRectWithReason = [dock = parts_.dock](std::int32_t, Rect* rect,
                                                         std::int32_t* reason) -> std::int32_t {
    if (reason != nullptr) *reason = 0;
    std::optional<Rect> strip = dock();
    if (!strip || rect == nullptr) return 1;
    *rect = *strip;
    return 0;
  };
  return functions;
}

}  // namespace tovrin::platform
