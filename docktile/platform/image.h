#pragma once
// A decoded picture: straight RGBA, top row first.

#include <cstdint>
#include <memory>
#include <vector>

namespace tovrin::docktile {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

using ImageRef = std::shared_ptr<const Image>;

}  // namespace tovrin::docktile
