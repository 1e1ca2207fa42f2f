#pragma once
// Turns a stream of absolute input readings into "input" lines: one per sample in which
// something changed, nothing when nothing did. Key presses made during secure text
// entry are dropped for good, and the pointer is only reported for a left click with
// Option and Command held.
//
// The platform is reached only through the three callables, so the builder runs
// without it; they are templates so a sample that changes nothing costs no allocation.

#include "helper/input/input_line.h"
#include "helper/input/input_reading.h"
#include "helper/platform/input_source.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tovrin {

struct InputSampler {
  std::optional<InputReading> last;  // the previous sample; absent after reset
  double lastTs = 0;                 // its timestamp, seconds

  // The next sample becomes a baseline that produces nothing.
  void reset() { last.reset(); }

  // Measures `reading` against the previous sample and always stores it as the new one.
  // `secure()` → bool, `location()` → optional Point, `since(type)` → seconds; each is
  // invoked only when its answer is needed, in that order, `since` at most four times.
  template <typename Secure, typename Location, typename Since>
  std::optional<std::string> line(const InputReading& reading, double ts, Secure&& secure,
                                  Location&& location, Since&& since);

 private:
  // When the most recent event of `types` happened, clamped into [previousTs, ts].
  template <typename Since>
  static std::optional<double> at(std::span<const std::uint32_t> types, double ts,
                                  double previousTs, Since& since);
};

template <typename Secure, typename Location, typename Since>
std::optional<std::string> InputSampler::line(const InputReading& reading, double ts,
                                              Secure&& secure, Location&& location, Since&& since) {
  if (!last) {
    last = reading;
    lastTs = ts;
    return std::nullopt;
  }
  const InputReading previous = *last;
  const double previousTs = lastTs;
  // Advances on every sample, so each is measured against the one just before it and
  // dropped or implausible counts are never carried over.
  last = reading;
  lastTs = ts;

  InputDeltas deltas = inputDeltas(reading, previous);
  if (deltas.keys > 0 && secure()) deltas.keys = 0;
  if (deltas.none() && reading.alt == previous.alt && reading.cmd == previous.cmd &&
      reading.shift == previous.shift && reading.ctrl == previous.ctrl) {
    return std::nullopt;
  }

  std::optional<Point> pointer;
  // The gesture may be released by the time the click is counted.
  if (deltas.left > 0 && (reading.altCmd() || previous.altCmd())) pointer = location();

  std::optional<double> keysAt;
  if (deltas.keys > 0) {
    const std::uint32_t keyTypes[] = {platform::eventType::keyDown};
    keysAt = at(keyTypes, ts, previousTs, since);
  }

  std::uint32_t clickTypes[3];
  std::size_t clickCount = 0;
  if (deltas.left > 0) clickTypes[clickCount++] = platform::eventType::leftMouseDown;
  if (deltas.right > 0) clickTypes[clickCount++] = platform::eventType::rightMouseDown;
  if (deltas.other > 0) clickTypes[clickCount++] = platform::eventType::otherMouseDown;
  std::optional<double> clicksAt;
  if (clickCount > 0) clicksAt = at(std::span(clickTypes, clickCount), ts, previousTs, since);

  return inputLine(deltas, reading, pointer, keysAt, clicksAt, ts);
}

template <typename Since>
std::optional<double> InputSampler::at(std::span<const std::uint32_t> types, double ts,
                                       double previousTs, Since& since) {
  std::optional<double> mostRecent;
  for (std::uint32_t type : types) {
    const double seconds = since(type);
    // Negative, infinite and NaN answers say nothing about when the event was.
    if (!std::isfinite(seconds) || seconds < 0) continue;
    if (!mostRecent || seconds < *mostRecent) mostRecent = seconds;
  }
  if (!mostRecent) return std::nullopt;
  const double estimate = ts - *mostRecent;
  const double notBefore = previousTs <= estimate ? estimate : previousTs;
  return notBefore < ts ? notBefore : ts;
}

}  // namespace tovrin
