#include "tests/support/eventually.h"

#include <chrono>
#include <thread>

namespace tovrin::testing {

bool eventually(const std::function<bool()>& condition, double limitSeconds, double stepSeconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds));
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(stepSeconds));
  }
}

}  // namespace tovrin::testing
