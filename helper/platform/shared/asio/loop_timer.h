#pragma once
// A backend's own deadline on the main loop (a retry, a periodic re-read): one call of
// `due` per start, none once cancelled or destroyed. Unlike the seam's Timer its
// firings are the loop's own work, not timer work that may read a mirror unchecked.

#include <chrono>
#include <functional>
#include <memory>

namespace asio {
class io_context;
}

namespace tovrin::platform {

class LoopTimer {
 public:
  explicit LoopTimer(asio::io_context& loop);
  ~LoopTimer();
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;

  // Calls `due` once at `when` (or `delay` from now), replacing a start still pending.
  void startAt(std::chrono::steady_clock::time_point when, std::function<void()> due);
  void startAfter(std::chrono::steady_clock::duration delay, std::function<void()> due);
  void cancel();

 private:
  struct Deadline;  // the loop's timer, kept out of this header
  std::unique_ptr<Deadline> deadline_;
};

}  // namespace tovrin::platform
