#pragma once
// The window server's private library: the current space type of every display, the
// screen-watcher state and the Dock's rectangle. The library is opened on first use,
// once, and never again, whether or not that worked.

#include "helper/platform/geometry.h"
#include "helper/platform/window_server.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// Display identifier (a display UUID, or platform::mainDisplayIdentifier) to the type of
// its current space.
using SpaceTypes = std::map<std::string, platform::SpaceType, std::less<>>;

// A space-type map kept between readings: its nodes and their strings are reused, so
// reading the same displays again allocates nothing of ours.
struct SpaceTypesBuffer {
  SpaceTypes types;
  std::vector<SpaceTypes::node_type> spare;
};

class SkyLight {
 public:
  explicit SkyLight(platform::WindowServerLoader& loader) : loader_(loader) {}
  SkyLight(const SkyLight&) = delete;
  SkyLight& operator=(const SkyLight&) = delete;

  // Nothing when the library or its functions are missing or the list is null; an
  // empty map is a real answer and not the same thing.
  std::optional<SpaceTypes> currentSpaceTypes();
  // The same into `buffer.types`; false (and the map left empty) when there is nothing.
  bool currentSpaceTypes(SpaceTypesBuffer& buffer);
  // False when the function is missing.
  bool screenCaptured();
  // Nothing unless the call succeeds with a finite rectangle of positive size.
  std::optional<Rect> dockRect();

 private:
  // Null when the library could not be opened. Safe against concurrent first use.
  const platform::WindowServerFunctions* functions();

  platform::WindowServerLoader& loader_;
  std::once_flag opened_;
  std::optional<platform::WindowServerFunctions> functions_;
};

}  // namespace tovrin
