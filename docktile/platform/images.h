#pragma once
// Pictures from files, and the icon the system shows for a file.

#include "docktile/platform/image.h"

#include <string>

namespace tovrin::docktile {

class ImageFiles {
 public:
  virtual ~ImageFiles() = default;
  // Nothing when the file cannot be read or decoded.
  virtual ImageRef load(const std::string& path) = 0;
};

class WorkspaceIcons {
 public:
  virtual ~WorkspaceIcons() = default;
  // The icon the system currently shows for the file or folder; never nothing.
  virtual ImageRef iconForFile(const std::string& path) = 0;
};

}  // namespace tovrin::docktile
