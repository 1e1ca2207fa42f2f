#pragma once
// The "input" line: what happened between two samples, and the modifiers held now.

#include "helper/input/input_reading.h"
#include "helper/platform/geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovrin {

// Events credited between two readings.
struct InputDeltas {
  std::uint32_t keys = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint32_t other = 0;
  std::uint32_t scrolls = 0;

  bool none() const { return (keys | left | right | other | scrolls) == 0; }
};

InputDeltas inputDeltas(const InputReading& now, const InputReading& before);

// All sixteen keys, always present, in one buffer reserved up front. A pointer with a
// non-finite coordinate is written as no pointer, so "x" and "y" are null together.
std::string inputLine(const InputDeltas& deltas, const InputReading& now,
                      std::optional<Point> pointer, std::optional<double> keysAt,
                      std::optional<double> clicksAt, double ts);

}  // namespace tovrin
