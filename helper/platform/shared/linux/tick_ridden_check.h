#pragma once
// The schedule of a periodic check (a desktop's re-read of its monitors) that rides on
// the helper's own timer ticks: a tick within a fifth of the interval either side of
// when the check is due takes it, so it costs no wake-up of its own; the backstop
// timer, a fifth of the interval late, is for when no tick comes. The due times keep
// their nominal spacing, so a check taken early does not make the checks more frequent.

#include <chrono>

namespace tovrin::platform {

class TickRiddenCheck {
 public:
  using Clock = std::chrono::steady_clock;

  // Moves the due time one interval on (or to an interval from now when it fell out of
  // step) and returns when the backstop timer is to fire: a fifth of the interval after
  // it when ticks are there to ride on, else at the due time itself.
  Clock::time_point advance(Clock::duration interval, bool ridingTicks) {
    const Clock::time_point now = Clock::now();
    due_ += interval;
    if (due_ < now + interval * 4 / 5 || due_ > now + interval * 6 / 5) due_ = now + interval;
    return ridingTicks ? due_ + interval / 5 : due_;
  }

  // Starts the schedule afresh from now.
  void restart() { due_ = Clock::now(); }

  // Whether a tick now may take the check.
  bool dueForTick(Clock::duration interval) const { return Clock::now() >= due_ - interval / 5; }

 private:
  Clock::time_point due_;
};

}  // namespace tovrin::platform
