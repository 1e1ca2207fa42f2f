#pragma once
// The icon a Linux file manager shows for a folder: the picture its ".directory" file
// names under "[Desktop Entry]" as "Icon=", else the generic application icon.

#include "docktile/platform/images.h"

namespace tovrin::docktile {

// The generic application icon: a plain grey square.
ImageRef genericApplicationIcon();

class DirectoryWorkspaceIcons final : public WorkspaceIcons {
 public:
  ImageRef iconForFile(const std::string& path) override;
};

}  // namespace tovrin::docktile
