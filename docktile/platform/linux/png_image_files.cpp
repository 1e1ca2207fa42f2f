#include "docktile/platform/linux/png_image_files.h"

#include <png.h>

namespace tovrin::docktile {

ImageRef readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    png_image_free(&png);
    return nullptr;
  }
  if (png.width == 0 || png.height == 0 || png.width > maxPictureSidePixels ||
      png.height > maxPictureSidePixels) {
    png_image_free(&png);
    return nullptr;
  }
  png.format = PNG_FORMAT_RGBA;
  auto image = std::make_shared<Image>();
  image->width = png.width;
  image->height = png.height;
  image->rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return nullptr;
  }
  png_image_free(&png);
  return image;
}

}  // namespace tovrin::docktile
