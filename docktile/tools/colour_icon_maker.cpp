// tovrin-colour-icon: writes one colour picture for the application bundle, a square
// of the given colour, as a PNG file.
//
//   tovrin-colour-icon OUTPUT.png RRGGBB [SIDE]

#include <png.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Exits with 2 for bad arguments, 1 when the picture cannot be written and 0 on success.
int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: tovrin-colour-icon OUTPUT.png RRGGBB [SIDE]\n");
    return 2;
  }
  const std::string hex = argv[2];
  char* end = nullptr;
  const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
  // Text without a leading number gives 0, which the range check below refuses.
  const long side = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 256;
  // The side is checked before it is squared, which limits the buffer to 64 MiB.
  if (hex.size() != 6 || *end != '\0' || side < 1 || side > 4096) {
    std::fprintf(stderr, "tovrin-colour-icon: the colour is six hex digits, the side 1 to 4096\n");
    return 2;
  }
  const auto pixels = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  std::vector<std::uint8_t> rgba(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Each cast keeps the low eight bits: FF8000 gives 0xFF, then 0x80 out of 0xFF80, then 0x00.
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(rgb >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(rgb);
    rgba[i * 4 + 3] = 0xFF;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(side);
  image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_RGBA;
  // The 0 after the buffer is the row stride and tells libpng that the rows are packed without
  // padding.
  if (!png_image_write_to_file(&image, argv[1], 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "tovrin-colour-icon: cannot write %s: %s\n", argv[1], image.message);
    return 1;
  }
  return 0;
}
