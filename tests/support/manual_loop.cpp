/*
 * Plays a dispatch system on one thread against a clock that moves on request. Queues made here
 * share one ready_ list, so posted tasks run in posting order whichever queue took them, and a
 * concurrent queue behaves like a serial one. Timers and delayed calls wait with a due time and a
 * number from the shared order_ counter; advance lets fireNextDue pick the earliest, move the
 * clock to it, run it and drain ready_ before the next. A timer's record outlives the timer in
 * timers_, while its entry in handlers_ goes with it.
 */
#include "tests/support/manual_loop.h"

#include <algorithm>

namespace tovrin::testing {

class ManualTimer final : public platform::Timer {
 public:
  ManualTimer(ManualDispatch& dispatch, std::string queue, platform::Task handler)
      : dispatch_(dispatch),
        handler_(std::move(handler)),
        record_(std::make_shared<TimerRecord>()) {
    record_->queue = std::move(queue);
    dispatch_.timers_.push_back(record_);
    // The map holds the address of handler_, a member, so the entry is valid as long as this timer
    // exists and the destructor has to erase it.
    dispatch_.handlers_[record_.get()] = &handler_;
  }
  ~ManualTimer() override {
    cancel();
    dispatch_.handlers_.erase(record_.get());
  }

  void schedule(double firstDelay, double interval, std::chrono::microseconds leeway) override {
    record_->armed = true;
    record_->cancelled = false;
    record_->due = dispatch_.clock_.monotonic + firstDelay;
    record_->interval = interval;
    record_->leeway = leeway;
    // A fresh number on each schedule puts a re-armed timer behind others set earlier for the same
    // due time.
    record_->order = dispatch_.order_++;
    ++record_->schedules;
  }
  void cancel() override {
    record_->armed = false;
    record_->cancelled = true;
  }

 private:
  ManualDispatch& dispatch_;
  platform::Task handler_;
  std::shared_ptr<TimerRecord> record_;
};

class ManualQueue final : public platform::Queue {
 public:
  ManualQueue(ManualDispatch& dispatch, std::string label)
      : dispatch_(dispatch), label_(std::move(label)) {}

  void async(platform::Task task) override { dispatch_.post(std::move(task)); }
  // Everything runs on the test's thread, so a synchronous call runs in place.
  void sync(platform::Task task) override { task(); }
  void after(double delay, platform::Task task) override {
    dispatch_.delayed_.push_back(
        {dispatch_.clock_.monotonic + delay, dispatch_.order_++, std::move(task)});
  }
  std::unique_ptr<platform::Timer> makeTimer(platform::Task handler) override {
    return std::make_unique<ManualTimer>(dispatch_, label_, std::move(handler));
  }

 private:
  ManualDispatch& dispatch_;
  std::string label_;
};

ManualDispatch::ManualDispatch(ManualClock& clock)
    : clock_(clock), main_(std::make_unique<ManualQueue>(*this, "main")) {}
ManualDispatch::~ManualDispatch() = default;

platform::Queue& ManualDispatch::main() {
  return *main_;
}

std::unique_ptr<platform::Queue> ManualDispatch::makeSerialQueue(const std::string& label,
                                                                 platform::QualityOfService) {
  labels_.push_back(label);
  return std::make_unique<ManualQueue>(*this, label);
}

std::unique_ptr<platform::Queue> ManualDispatch::makeConcurrentQueue(const std::string& label,
                                                                     platform::QualityOfService) {
  labels_.push_back(label);
  return std::make_unique<ManualQueue>(*this, label);
}

void ManualDispatch::runUntilIdle() {
  while (!ready_.empty()) {
    platform::Task task = std::move(ready_.front());
    ready_.pop_front();
    task();
  }
}

std::vector<std::shared_ptr<TimerRecord>> ManualDispatch::armedTimers() const {
  std::vector<std::shared_ptr<TimerRecord>> armed;
  for (const auto& record : timers_) {
    if (record->armed && handlers_.count(record.get())) armed.push_back(record);
  }
  return armed;
}

// Fires the earliest timer or delayed call due at or before `until`; false if none.
bool ManualDispatch::fireNextDue(double until) {
  // Earliest deadline first; equal deadlines in the order they were set.
  auto earlier = [](double dueA, std::uint64_t orderA, double dueB, std::uint64_t orderB) {
    return dueA != dueB ? dueA < dueB : orderA < orderB;
  };
  TimerRecord* timer = nullptr;
  // The map is ordered by address, which says nothing about time, so the search goes through all
  // live timers.
  for (const auto& [record, handler] : handlers_) {
    if (!record->armed || record->due > until) continue;
    if (timer == nullptr || earlier(record->due, record->order, timer->due, timer->order)) {
      timer = record;
    }
  }
  auto delayed = std::min_element(
      delayed_.begin(), delayed_.end(),
      [&](const Delayed& a, const Delayed& b) { return earlier(a.due, a.order, b.due, b.order); });
  bool delayedFirst =
      delayed != delayed_.end() && delayed->due <= until &&
      (timer == nullptr || earlier(delayed->due, delayed->order, timer->due, timer->order));
  if (delayedFirst) {
    // A due time already behind the clock, after a test moved the clock itself, must not turn it
    // back.
    clock_.advance(std::max(0.0, delayed->due - clock_.monotonic));
    // Taken out before it runs: the task may call after, which can reallocate delayed_ and leave
    // the iterator dangling.
    platform::Task task = std::move(delayed->task);
    delayed_.erase(delayed);
    task();
    runUntilIdle();
    return true;
  }
  if (timer == nullptr) return false;
  clock_.advance(std::max(0.0, timer->due - clock_.monotonic));
  // Re-armed before the handler runs, so a schedule or cancel made in the handler has the last
  // word. The step counts from the due time: schedule(5, 5) at 1000 and advance(12) fire at 1005
  // and 1010, leaving 1015 due.
  if (timer->interval > 0) {
    timer->due += timer->interval;
  } else {
    timer->armed = false;
  }
  ++timer->firings;
  platform::Task handler = *handlers_[timer];  // the handler may drop its own timer
  handler();
  runUntilIdle();
  return true;
}

void ManualDispatch::advance(double seconds) {
  runUntilIdle();
  // Fixed ahead of the loop, since firing moves the clock.
  double until = clock_.monotonic + seconds;
  while (fireNextDue(until)) {
  }
  clock_.advance(std::max(0.0, until - clock_.monotonic));
  runUntilIdle();
}

}  // namespace tovrin::testing
