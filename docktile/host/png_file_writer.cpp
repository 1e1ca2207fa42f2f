/*
 * Encodes RGBA rows as a PNG under a temporary name that carries the process id, and replaces the
 * target only after encoding succeeded.
 */
#include "docktile/host/png_file_writer.h"

#include <png.h>
#include <unistd.h>
#include <cstdio>

namespace tovrin::docktile {

bool writePngFile(const std::string& path, const std::uint8_t* rgba, std::uint32_t width,
                  std::uint32_t height) {
  if (width == 0 || height == 0) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  const std::string temporary = path + ".writing." + std::to_string(::getpid());
  if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgba, 0, nullptr)) {
    png_image_free(&image);
    std::remove(temporary.c_str());
    return false;
  }
  // Both names share a directory, so the rename replaces an older file in one step; failure leaves
  // that file intact.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tovrin::docktile
