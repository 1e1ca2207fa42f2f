#pragma once
// When a timer's tick reads the compositor's tree for what sway tells of by no event (a
// floating window the client resized, a move or resize by command or by the pointer, a
// border, title bar, layout or gap change): every tick while the desktop moves, and the
// longer it stays still, the less often, at least once per `longest`. A read that finds
// the tree changed, and an event that says it did, count as moving; each read counts as
// a fresh mirror, whoever asked for it.

#include <algorithm>
#include <chrono>

namespace tovrin::platform::sway {

class TreeReadBackoff {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TreeReadBackoff(Clock::duration longest) : longest_(longest), wait_(longest) {}

  bool due(Clock::time_point now) const { return now - lastRead_ >= wait_; }

  void read(Clock::time_point now, bool changed) {
    lastRead_ = now;
    wait_ = changed ? Clock::duration::zero() : std::min(std::max(wait_ * 2, shortest), longest_);
  }

  // The desktop moves: the next tick reads the tree (the event's own read may have
  // come before the change sway tells of no event for).
  void moving() { wait_ = Clock::duration::zero(); }

 private:
  // The first wait after a read that found nothing new: a few ticks of a fast poll.
  static constexpr Clock::duration shortest = std::chrono::milliseconds(125);
  Clock::duration longest_;
  Clock::duration wait_;  // how long after the last read a tick reads again
  Clock::time_point lastRead_ = Clock::now();
};

}  // namespace tovrin::platform::sway
