#include "helper/fullscreen/sky_light.h"

#include <cmath>

namespace tovrin {

const platform::WindowServerFunctions* SkyLight::functions() {
  std::call_once(opened_, [this] { functions_ = loader_.open(); });
  return functions_ ? &*functions_ : nullptr;
}

std::optional<SpaceTypes> SkyLight::currentSpaceTypes() {
  SpaceTypesBuffer buffer;
  if (!currentSpaceTypes(buffer)) return std::nullopt;
  return std::move(buffer.types);
}

bool SkyLight::currentSpaceTypes(SpaceTypesBuffer& buffer) {
  // Keep the nodes of the last reading aside for reuse.
  while (!buffer.types.empty()) buffer.spare.push_back(buffer.types.extract(buffer.types.begin()));

  const platform::WindowServerFunctions* bound = functions();
  if (bound == nullptr || !bound->mainConnectionID || !bound->copyManagedDisplaySpaces) {
    return false;
  }
  std::optional<std::vector<platform::SpaceRecord>> spaces =
      bound->copyManagedDisplaySpaces(bound->mainConnectionID());
  if (!spaces) return false;

  for (const platform::SpaceRecord& space : *spaces) {
    if (!space.isDictionary || !space.displayIdentifier || !space.hasCurrentSpace ||
        !space.currentSpaceType) {
      continue;
    }
    // A later record for the same display replaces the earlier one.
    if (auto it = buffer.types.find(*space.displayIdentifier); it != buffer.types.end()) {
      it->second = *space.currentSpaceType;
    } else if (buffer.spare.empty()) {
      buffer.types.emplace(*space.displayIdentifier, *space.currentSpaceType);
    } else {
      SpaceTypes::node_type node = std::move(buffer.spare.back());
      buffer.spare.pop_back();
      node.key() = *space.displayIdentifier;  // reuses the string's storage when it fits
      node.mapped() = *space.currentSpaceType;
      buffer.types.insert(std::move(node));
    }
  }
  return true;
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
