#include "helper/platform/shared/wayland/compositor_tree.h"

#include <algorithm>

namespace tovrin::platform::wayland {

bool sameDisplays(const CompositorTree& a, const CompositorTree& b) {
  auto same = [](const Output& x, const Output& y) {
    return x.id == y.id && x.name == y.name && x.make == y.make && x.model == y.model &&
           x.serial == y.serial && x.rect == y.rect;
  };
  return std::equal(a.outputs.begin(), a.outputs.end(), b.outputs.begin(), b.outputs.end(), same);
}

}  // namespace tovrin::platform::wayland
