#pragma once
// A deterministic stand-in for the dispatch model: every queue runs on the test's
// thread, time moves only when the test says so, and timers fire in deadline order.

#include "helper/platform/clock.h"
#include "helper/platform/queues.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tovrin::testing {

class ManualClock final : public platform::Clock {
 public:
  double monotonicNow() const override { return monotonic; }
  double unixNow() const override { return unix; }
  void advance(double seconds) {
    monotonic += seconds;
    unix += seconds;
  }
  double monotonic = 1000.0;
  double unix = 1767225600.0;
};

class ManualDispatch;

// What a test can see of one timer.
struct TimerRecord {
  std::string queue;
  bool armed = false;
  bool cancelled = false;
  double due = 0;  // monotonic time of the next firing
  double interval = 0;
  std::chrono::microseconds leeway{0};
  int firings = 0;
  int schedules = 0;
  std::uint64_t order = 0;  // ties between equal deadlines go to the earlier schedule
};

class ManualDispatch final : public platform::Dispatch {
 public:
  explicit ManualDispatch(ManualClock& clock);
  ~ManualDispatch() override;

  platform::Queue& main() override;
  void runMain() override { runUntilIdle(); }
  std::unique_ptr<platform::Queue> makeSerialQueue(const std::string& label,
                                                   platform::QualityOfService qos) override;
  std::unique_ptr<platform::Queue> makeConcurrentQueue(const std::string& label,
                                                       platform::QualityOfService qos) override;

  // Runs every task that is ready now, including those the tasks post.
  void runUntilIdle();
  // Moves the clock forward, firing timers and delayed calls at their deadlines.
  void advance(double seconds);

  // Timers ever created, in creation order (live or cancelled).
  const std::vector<std::shared_ptr<TimerRecord>>& timers() const { return timers_; }
  // Live, armed timers.
  std::vector<std::shared_ptr<TimerRecord>> armedTimers() const;
  // Labels of the queues made, in order.
  const std::vector<std::string>& queueLabels() const { return labels_; }
  std::size_t pendingDelayedCalls() const { return delayed_.size(); }

  ManualClock& clock() { return clock_; }

 private:
  friend class ManualQueue;
  friend class ManualTimer;
  struct Delayed {
    double due;
    std::uint64_t order;
    platform::Task task;
  };
  struct Armed {
    std::weak_ptr<TimerRecord> record;
    platform::Task* handler;
  };

  void post(platform::Task task) { ready_.push_back(std::move(task)); }
  bool fireNextDue(double until);

  ManualClock& clock_;
  std::unique_ptr<platform::Queue> main_;
  std::deque<platform::Task> ready_;
  std::vector<Delayed> delayed_;
  std::vector<std::shared_ptr<TimerRecord>> timers_;
  std::map<TimerRecord*, platform::Task*> handlers_;
  std::vector<std::string> labels_;
  std::uint64_t order_ = 0;
};

}  // namespace tovrin::testing
