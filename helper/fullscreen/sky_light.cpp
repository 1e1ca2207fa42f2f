#include "helper/fullscreen/sky_light.h"

#include <cmath>

namespace tovrin {

const platform::WindowServerFunctions* SkyLight::functions() {
  std::call_once(opened_, [this] { functions_ = loader_.open(); });
  return functions_ ? &*functions_ : nullptr;
}

std::optional<SpaceTypes> SkyLight::currentSpaceTypes() {
  const platform::WindowServerFunctions* bound = functions();
  if (bound == nullptr || !bound->mainConnectionID || !bound->copyManagedDisplaySpaces) {
    return std::nullopt;
  }
  std::optional<std::vector<platform::SpaceRecord>> spaces =
      bound->copyManagedDisplaySpaces(bound->mainConnectionID());
  if (!spaces) return std::nullopt;

  SpaceTypes types;
  for (const platform::SpaceRecord& space : *spaces) {
    if (!space.isDictionary || !space.displayIdentifier || !space.hasCurrentSpace ||
        !space.currentSpaceType) {
      continue;
    }
    // A later record for the same display replaces the earlier one.
    types.insert_or_assign(*space.displayIdentifier, *space.currentSpaceType);
  }
  return types;
}

bool SkyLight::screenCaptured() {
  const platform::WindowServerFunctions* bound = functions();
  return bound != nullptr && bound->isScreenWatcherPresent && bound->isScreenWatcherPresent();
}

std::optional<Rect> SkyLight::dockRect() {
  const platform::WindowServerFunctions* bound = functions();
  if (bound == nullptr || !bound->mainConnectionID || !bound->getDockRectWithReason) {
    return std::nullopt;
  }
  Rect rect;
  std::int32_t reason = 0;
  if (bound->getDockRectWithReason(bound->mainConnectionID(), &rect, &reason) != 0) {
    return std::nullopt;
  }
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height)) {
    return std::nullopt;
  }
  // Sizes count as absolute values, as the platform's rectangle accessors give them.
  if (!(std::fabs(rect.width) > 0) || !(std::fabs(rect.height) > 0)) return std::nullopt;
  return rect;
}

}  // namespace tovrin
