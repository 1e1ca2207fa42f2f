#pragma once
// The window server's input state, sampled without an event tap: cumulative event
// counters, the modifier flags, secure text entry, the pointer and the time since the
// last event of a kind. Event types and flag masks are the platform's own numbers, so
// a backend for the real window server maps each call one to one.
//
// Every query reads the combined state of all event sources of the logged-in user.
// Calls come from one thread at a time (the input queue), never concurrently; a
// backend need not lock, but must not assume which thread that is.

#include "helper/platform/geometry.h"

#include <cstdint>
#include <optional>

namespace tovrin::platform {

// Event types, as the window server numbers them.
namespace eventType {
inline constexpr std::uint32_t leftMouseDown = 1;
inline constexpr std::uint32_t rightMouseDown = 3;
inline constexpr std::uint32_t keyDown = 10;
inline constexpr std::uint32_t scrollWheel = 22;
inline constexpr std::uint32_t otherMouseDown = 25;    // third and further buttons
inline constexpr std::uint32_t anyInput = 0xFFFFFFFF;  // any of the above and more
}  // namespace eventType

// Bits of the modifier flags value.
namespace eventFlagMask {
inline constexpr std::uint64_t alphaShift = 0x00010000;  // caps lock
inline constexpr std::uint64_t shift = 0x00020000;
inline constexpr std::uint64_t control = 0x00040000;
inline constexpr std::uint64_t alternate = 0x00080000;  // Option
inline constexpr std::uint64_t command = 0x00100000;
inline constexpr std::uint64_t numericPad = 0x00200000;
inline constexpr std::uint64_t secondaryFn = 0x00800000;
}  // namespace eventFlagMask

class InputSource {
 public:
  virtual ~InputSource() = default;

  // The modifier keys held now, as eventFlagMask bits; other bits may be set too.
  virtual std::uint64_t flagsState() = 0;

  // How many events of `type` there have been since some origin. Only grows, wrapping
  // from 2^32-1 to 0, except when the platform resets it. Unknown types count 0.
  virtual std::uint32_t counterForEventType(std::uint32_t type) = 0;

  // True while any application has secure (password-style) text entry switched on.
  virtual bool isSecureEventInputEnabled() = 0;

  // Where the pointer is, in global display coordinates; nothing when it cannot be read.
  virtual std::optional<Point> pointerLocation() = 0;

  // Seconds since the last event of `type` (or eventType::anyInput). Any value may come
  // back, negative, infinite or NaN included; callers filter.
  virtual double secondsSinceLastEventType(std::uint32_t type) = 0;
};

}  // namespace tovrin::platform
