#pragma once
// PNG pictures through libpng, decoded in full.

#include "docktile/platform/images.h"

namespace tovrin::docktile {

// Larger pictures are not decoded: a tile never needs them, and a forged header must
// not make the Dock's process allocate gigabytes.
inline constexpr std::uint32_t maxPictureSidePixels = 4096;
// No larger file is opened: a picture at the largest side, stored uncompressed, fits.
inline constexpr std::size_t maxPictureFileBytes = std::size_t{80} << 20;

// Only a regular file is read (a link to one is followed), decoded from the descriptor
// that was checked.
ImageRef readPng(const std::string& path);

class PngImageFiles final : public ImageFiles {
 public:
  ImageRef load(const std::string& path) override { return readPng(path); }
};

}  // namespace tovrin::docktile
