#pragma once
// Display ids and UUID texts hashed from what names a monitor (its connector name, its
// panel's EDID, or a compositor's make, model and serial), so both stay the same across
// restarts and are the same for every client. Shared by the Linux desktop backends.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovrin::platform {

// An upper-case, hyphenated UUID text (RFC 9562 version 8 layout) hashed from the name
// and the EDID bytes (empty when there are none).
std::string displayUUIDText(std::string_view name, std::span<const std::uint8_t> edid);
// A non-zero 32-bit id hashed from the UUID text.
std::uint32_t displayIdFor(std::string_view uuid);

}  // namespace tovrin::platform
