#include "helper/platform/shared/linux/png_image_reader.h"

#include "helper/platform/shared/linux/small_files.h"

#include <png.h>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace tovrin::platform {

std::optional<IconImage> readPngImage(const std::string& path) {
  // The path is already resolved: a link in its place now is refused, like a FIFO.
  int fd = openRegularFile(path, maxIconFileBytes);
  if (fd < 0) return std::nullopt;
  std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    ::close(fd);
    return std::nullopt;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get())) {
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
