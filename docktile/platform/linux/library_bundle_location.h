#pragma once
// The plug-in bundle is the folder that holds the loaded TovrinDockTile library.

#include "docktile/platform/bundle_location.h"

namespace tovrin::docktile {

class LibraryBundleLocation final : public BundleLocation {
 public:
  std::string bundlePath() override;
};

}  // namespace tovrin::docktile
