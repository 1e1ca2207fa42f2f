/*
 * Samples an input source into a plain value and passes three related queries straight through.
 * Nothing is kept between calls, so comparing one sample with the next is left to the caller.
 */
#include "helper/input/input_reading.h"

namespace tovrin {

InputReading readInput(platform::InputSource& source) {
  namespace mask = platform::eventFlagMask;
  namespace type = platform::eventType;
  // The modifiers are read before any counter.
  const std::uint64_t flags = source.flagsState();
  InputReading reading;
  reading.keys = source.counterForEventType(type::keyDown);
  reading.left = source.counterForEventType(type::leftMouseDown);
  reading.right = source.counterForEventType(type::rightMouseDown);
  reading.other = source.counterForEventType(type::otherMouseDown);
  reading.scrolls = source.counterForEventType(type::scrollWheel);
  // Each mask keeps its own bit: with only Option and Command held, alt and cmd are true, shift
  // and ctrl false.
  reading.alt = (flags & mask::alternate) != 0;
  reading.cmd = (flags & mask::command) != 0;
  reading.shift = (flags & mask::shift) != 0;
  reading.ctrl = (flags & mask::control) != 0;
  return reading;
}

bool secureInputOn(platform::InputSource& source) {
  return source.isSecureEventInputEnabled();
}

std::optional<Point> pointerLocation(platform::InputSource& source) {
  return source.pointerLocation();
}

double secondsSinceLast(platform::InputSource& source, std::uint32_t type) {
  return source.secondsSinceLastEventType(type);
}

}  // namespace tovrin
