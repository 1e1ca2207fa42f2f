/*
 * Decodes a PNG file into an Image in two steps: libpng reads the header, the dimensions are
 * checked, and only then are the pixels allocated and decoded. Each failure returns null.
 */
#include "docktile/platform/linux/png_image_files.h"

#include "docktile/platform/linux/small_file.h"

#include <png.h>
#include <unistd.h>
#include <cstdio>
#include <memory>

namespace tovrin::docktile {

ImageRef readPng(const std::string& path) {
  // A link among the bundle's pictures is followed; a FIFO or a device is no picture.
  int fd = openRegularFile(path, maxPictureFileBytes, true);
  if (fd < 0) return nullptr;
  // From here fclose also closes the descriptor. If fdopen fails nothing has taken it over, so it
  // is closed by hand.
  std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, file.get())) {
    png_image_free(&png);
    return nullptr;
  }
  // Has to come before the resize: it bounds the buffer to 4096 * 4096 * 4 bytes, 64 MiB.
  if (png.width == 0 || png.height == 0 || png.width > maxPictureSidePixels ||
      png.height > maxPictureSidePixels) {
    png_image_free(&png);
    return nullptr;
  }
  // Makes libpng convert to 8-bit RGBA whatever the file stores. PNG_IMAGE_SIZE depends on the
  // format, so it is set first.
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
