#pragma once
// The Dock rectangle, asked of the window server at most once per `maxAgeS` however
// often snapshots are taken. Main queue only; no lock.

#include "helper/platform/geometry.h"

#include <limits>
#include <optional>

namespace tovrin {

class DockFrameCache {
 public:
  explicit DockFrameCache(double maxAgeS = 0.25) : maxAgeS_(maxAgeS) {}

  // The cached reading, renewed with `read()` once it is `maxAgeS` old. A reading that
  // found no rectangle is cached like any other; the first call always reads.
  template <typename Read>
  std::optional<Rect> current(double now, Read&& read) {
    if (now - askedAt_ >= maxAgeS_) {
      value_ = read();
      askedAt_ = now;
    }
    return value_;
  }

 private:
  double maxAgeS_;
  std::optional<Rect> value_;
  double askedAt_ = -std::numeric_limits<double>::infinity();
};

}  // namespace tovrin
