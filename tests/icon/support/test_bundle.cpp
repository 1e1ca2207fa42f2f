#include "tests/icon/support/test_bundle.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <stdexcept>

namespace tovrin::testing {

int runProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // execvp wants non-const pointers. They point into argv's own strings, and argv must hold at
  // least the program name.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // A child ended by a signal gives -1, while a program that can't be started gives 127 from the
  // child's _exit.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string makeBundle(const std::string& folder, const std::string& name) {
  const std::string app = folder + "/" + name;
  std::vector<std::string> argv = {"bash",
                                   TOVRIN_MAKE_BUNDLE_SCRIPT,
                                   "--helper=" TOVRIN_HELPER_PATH,
                                   "--icon-maker=" TOVRIN_COLOUR_ICON_PATH,
                                   "--side=64",
                                   app};
#ifdef TOVRIN_DOCK_TILE_PATH
  argv.insert(argv.begin() + 3, "--plugin=" TOVRIN_DOCK_TILE_PATH);
#endif
  int status = runProgram(argv);
  if (status != 0) throw std::runtime_error("make-bundle.sh failed");
  return app;
}

std::uint32_t bundleColour(const std::string& colourId) {
  static const std::map<std::string, std::uint32_t> colours = {
      {"blue", 0x0A84FF},   {"green", 0x30D158}, {"orange", 0xFF9F0A}, {"pink", 0xFF375F},
      {"purple", 0xBF5AF2}, {"red", 0xFF453A},   {"yellow", 0xFFD60A}, {"graphite", 0x8E8E93},
  };
  // An unknown id throws std::out_of_range.
  return colours.at(colourId);
}

std::uint32_t PngPixels::at(std::uint32_t x, std::uint32_t y) const {
  // At width 64, pixel (3, 2) starts at byte (2 * 64 + 3) * 4 = 524. Nothing checks the range, so
  // x and y must lie inside the picture.
  const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::optional<PngPixels> readPngPixels(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it; libpng converts
  // other pixel formats to this one.
  image.format = PNG_FORMAT_RGBA;
  PngPixels pixels{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return pixels;
}

void writeSolidPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                   std::uint32_t rgba) {
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Each cast keeps the low eight bits: 0xFF453AFF becomes FF, 45, 3A, FF.
    bytes[i] = static_cast<std::uint8_t>(rgba >> 24);
    bytes[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
    bytes[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
    bytes[i + 3] = static_cast<std::uint8_t>(rgba);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace tovrin::testing
