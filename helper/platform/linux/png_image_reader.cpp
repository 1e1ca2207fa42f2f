#include "helper/platform/linux/png_image_reader.h"

#include <png.h>
#include <vector>

namespace tovrin::platform {

std::optional<IconImage> readPngImage(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    png_image_free(&image);
    return std::nullopt;
  }
  if (image.width == 0 || image.height == 0 || image.width > maxIconSidePixels ||
      image.height > maxIconSidePixels) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  png_image_free(&image);
  return IconImage{path, image.width, image.height};
}

}  // namespace tovrin::platform
