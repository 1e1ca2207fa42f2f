#pragma once
// Writing the tile's content to a PNG file that readers only ever see whole.

#include <cstdint>
#include <string>

namespace tovrin::docktile {

// Straight RGBA, top row first. Written beside `path`, then renamed over it.
bool writePngFile(const std::string& path, const std::uint8_t* rgba, std::uint32_t width,
                  std::uint32_t height);

}  // namespace tovrin::docktile
