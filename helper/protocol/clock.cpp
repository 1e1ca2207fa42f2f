/*
 * Reads two system clocks as seconds in a double, and offers the same readings through one shared
 * Clock object whose methods forward to the free functions.
 */
#include "helper/protocol/clock.h"

#include "helper/platform/clock.h"

#include <time.h>

namespace tovrin {

double unixNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double monotonicNow() {
#if defined(__APPLE__)
  constexpr clockid_t uptime = CLOCK_UPTIME_RAW;
#else
  constexpr clockid_t uptime = CLOCK_MONOTONIC;  // stops during suspend on Linux
#endif
  timespec now{};
  clock_gettime(uptime, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

namespace platform {
namespace {
class SystemClock final : public Clock {
 public:
  // The qualified name matters: a bare monotonicNow() would find this member and recurse until the
  // stack ran out.
  double monotonicNow() const override { return tovrin::monotonicNow(); }
  double unixNow() const override { return tovrin::unixNow(); }
};
}  // namespace

const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}
}  // namespace platform

}  // namespace tovrin
