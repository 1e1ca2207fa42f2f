#pragma once
// Folder icons the way Linux file managers read them: the folder's ".directory"
// desktop-entry file names the picture under "[Desktop Entry]" as "Icon=".

#include "helper/platform/icon_service.h"

namespace tovrin::platform {

class DirectoryIconService final : public IconService {
 public:
  std::optional<std::string> resolvedPath(const std::string& path) override;
  std::optional<IconImage> loadImage(const std::string& path) override;
  // The other lines of an existing ".directory" are kept; one that is not a key file
  // is left alone and the icon is not set.
  bool setFolderIcon(const IconImage* image, const std::string& folder) override;
};

}  // namespace tovrin::platform
