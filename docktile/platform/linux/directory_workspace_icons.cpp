#include "docktile/platform/linux/directory_workspace_icons.h"

#include "docktile/platform/linux/png_image_files.h"
#include "docktile/platform/linux/small_file.h"
#include "shared/desktop_key_file.h"

namespace tovrin::docktile {

ImageRef genericApplicationIcon() {
  static const ImageRef icon = [] {
    auto image = std::make_shared<Image>();
    image->width = image->height = 128;
    image->rgba.resize(std::size_t{128} * 128 * 4);
    for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
      image->rgba[i] = image->rgba[i + 1] = image->rgba[i + 2] = 0x80;
      image->rgba[i + 3] = 0xFF;
    }
    return image;
  }();
  return icon;
}

ImageRef DirectoryWorkspaceIcons::iconForFile(const std::string& path) {
  // A path to a plain file has nothing beneath it to open, so it ends at the generic icon as well.
  if (std::optional<std::string> entry = readSmallFile(path + "/.directory")) {
    std::optional<std::string> icon = keyFileValue(*entry, "Desktop Entry", "Icon");
    // Theme icon names are not looked up; only a picture given by its path is drawn.
    if (icon && icon->starts_with('/')) {
      if (ImageRef image = readPng(*icon)) return image;
    }
  }
  return genericApplicationIcon();
}

}  // namespace tovrin::docktile
