#pragma once
// Decodes a PNG file in full, so that "readable" means every row decodes.

#include "helper/platform/icon_service.h"

#include <optional>
#include <string>

namespace tovrin::platform {

// Larger pictures are refused rather than decoded: an icon never needs more, and a
// forged header must not make the helper allocate gigabytes.
inline constexpr std::uint32_t maxIconSidePixels = 4096;

std::optional<IconImage> readPngImage(const std::string& path);

}  // namespace tovrin::platform
