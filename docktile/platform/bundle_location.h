#pragma once
// Where the plug-in's own bundle lies.

#include <string>

namespace tovrin::docktile {

class BundleLocation {
 public:
  virtual ~BundleLocation() = default;
  // The path of the plug-in bundle (the ".docktile" folder), without a trailing slash.
  virtual std::string bundlePath() = 0;
};

}  // namespace tovrin::docktile
