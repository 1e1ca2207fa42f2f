#pragma once
// The window-server functions of every backend that mirrors its desktop: one
// connection, whose id carries no meaning; the space map and the Dock as the backend
// reads them from its mirror; screen capture as the backend's sample tells it, or
// unbound where the backend has none.

#include "helper/platform/window_server.h"

#include <functional>
#include <optional>
#include <vector>

namespace tovrin::platform {

struct MirrorWindowServerParts {
  // One space per display, after the barrier the backend's reading needs; nothing
  // when the desktop cannot be read.
  std::function<std::optional<std::vector<SpaceRecord>>()> spaces;
  // The Dock's rectangle; nothing when none is reserved or the desktop cannot be read.
  std::function<std::optional<Rect>()> dock;
  // Whether the screen is being captured; unset where nothing can tell.
  std::function<bool()> captured;
};

class MirrorWindowServer : public WindowServerLoader {
 public:
  explicit MirrorWindowServer(MirrorWindowServerParts parts) : parts_(std::move(parts)) {}
  std::optional<WindowServerFunctions> open() override;

 private:
  const MirrorWindowServerParts parts_;
};

}  // namespace tovrin::platform
