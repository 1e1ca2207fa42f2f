#pragma once
// PNG pictures through libpng, decoded in full.

#include "docktile/platform/images.h"

namespace tovrin::docktile {

// Larger pictures are not decoded: a tile never needs them, and a forged header must
// not make the Dock's process allocate gigabytes.
inline constexpr std::uint32_t maxPictureSidePixels = 4096;

ImageRef readPng(const std::string& path);

class PngImageFiles final : public ImageFiles {
 public:
  ImageRef load(const std::string& path) override { return readPng(path); }
};

}  // namespace tovrin::docktile
