#pragma once
// The displays as Mutter's DisplayConfig reports them (GetCurrentState): one per logical
// monitor, the primary one first, each with an id and a UUID text hashed from its
// first monitor's connector, vendor, product and serial, so they stay the same across
// restarts of the Shell and of the helper.

#include "helper/platform/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace tovrin::platform::gnome {

struct GnomeDisplay {
  std::uint32_t id = 0;
  std::string uuid;
  Rect bounds;
  bool primary = false;
  bool operator==(const GnomeDisplay&) const = default;
};

// An upper-case, hyphenated UUID text (version 8 layout) hashed from the monitor's
// identity, and a non-zero 32-bit id hashed from that text.
std::string displayUUIDOf(std::string_view connector, std::string_view vendor,
                          std::string_view product, std::string_view serial);
std::uint32_t displayIdOf(std::string_view uuid);

// Reads a GetCurrentState reply; nothing when it is not one.
std::optional<std::vector<GnomeDisplay>> parseCurrentState(sd_bus_message* reply);

// Asks DisplayConfig, waiting at most `timeoutMicroseconds`.
std::optional<std::vector<GnomeDisplay>> readDisplayConfig(sd_bus* bus,
                                                           std::uint64_t timeoutMicroseconds);

}  // namespace tovrin::platform::gnome
