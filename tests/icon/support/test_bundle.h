#pragma once
// Application bundles for the tests, laid out by scripts/make-bundle.sh from the
// binaries of this build, and the PNG files they hold.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::testing {

// Makes "<folder>/<name>" (name ending in ".app") and returns its path.
std::string makeBundle(const std::string& folder, const std::string& name = "Tovrin.app");

// The colour the script gives a colour id's picture, as 0xRRGGBB.
std::uint32_t bundleColour(const std::string& colourId);

struct PngPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  // 0xRRGGBBAA of one pixel.
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const;
};

std::optional<PngPixels> readPngPixels(const std::string& path);
void writeSolidPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                   std::uint32_t rgba);

// Runs a program to its end; its exit status, or -1.
int runProgram(const std::vector<std::string>& argv);

}  // namespace tovrin::testing
