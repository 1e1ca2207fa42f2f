#pragma once
// The two clocks behind every "ts" and every age, injectable so tests can drive time.

namespace tovrin::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary origin; never goes backwards, does not advance in sleep.
  virtual double monotonicNow() const = 0;
  // Wall-clock seconds since 1970-01-01 00:00:00 UTC, with fraction.
  virtual double unixNow() const = 0;
};

// The real clocks (the same as the free functions monotonicNow and unixNow).
const Clock& systemClock();

}  // namespace tovrin::platform
