#pragma once
// Decodes a PNG file in full, so that "readable" means every row decodes.

#include "helper/platform/icon_service.h"

#include <optional>
#include <string>

namespace tovrin::platform {

// Larger pictures are refused rather than decoded: an icon never needs more, and a
// forged header must not make the helper allocate gigabytes.
inline constexpr std::uint32_t maxIconSidePixels = 4096;
// No larger file is opened: an icon at the largest side, stored uncompressed, fits.
inline constexpr std::size_t maxIconFileBytes = std::size_t{80} << 20;

// Reads only a regular file, never through a link in its last component, and decodes
// it from the descriptor that was checked.
std::optional<IconImage> readPngImage(const std::string& path);

}  // namespace tovrin::platform
