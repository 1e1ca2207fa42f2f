#pragma once
// One sample of the input counters and modifier keys, and the queries around it. Only
// differences between two readings mean anything: the counters start at an origin the
// helper does not know.

#include "helper/platform/geometry.h"
#include "helper/platform/input_source.h"
#include "helper/protocol/constants.h"

#include <cstdint>
#include <optional>

namespace tovrin {

struct InputReading {
  std::uint32_t keys = 0;     // key downs, all sources combined
  std::uint32_t left = 0;     // left button downs
  std::uint32_t right = 0;    // right button downs
  std::uint32_t other = 0;    // third and further button downs
  std::uint32_t scrolls = 0;  // scroll-wheel events
  bool alt = false;           // Option held at sampling time
  bool cmd = false;
  bool shift = false;
  bool ctrl = false;

  bool altCmd() const { return alt && cmd; }
  bool operator==(const InputReading&) const = default;
};

// Flags first, then the five counters in field order: six queries, no allocation.
InputReading readInput(platform::InputSource& source);

bool secureInputOn(platform::InputSource& source);

std::optional<Point> pointerLocation(platform::InputSource& source);

// Unfiltered: the caller decides what to do with negative or non-finite answers.
double secondsSinceLast(platform::InputSource& source, std::uint32_t type);

// Events to credit between two counter values, the newer first. Wrapping past 2^32 is
// undone by the unsigned subtraction; a counter that went backwards or leapt beyond
// maxPlausibleCountDelta credits nothing instead of billions.
constexpr std::uint32_t countDelta(std::uint32_t now, std::uint32_t before) {
  const std::uint32_t delta = now - before;
  return delta <= maxPlausibleCountDelta ? delta : 0;
}

}  // namespace tovrin
