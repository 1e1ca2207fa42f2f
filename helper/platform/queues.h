#pragma once
// Queues, timers and delayed calls: the dispatch model every subsystem runs on.
// The logic only sees these interfaces; the shipped program uses the Asio backend
// (platform/shared/asio), the tests a manual clock (tests/support/manual_loop.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tovrin::platform {

using Task = std::function<void()>;

// A repeating or one-shot timer bound to one queue. Created suspended; its handler
// runs on that queue, never overlapping itself; firings that fall due while the
// handler runs are merged into one later call, not queued.
class Timer {
 public:
  virtual ~Timer() = default;

  // Arms (or re-arms, replacing any earlier schedule): first firing `firstDelay`
  // seconds from now, then every `interval` seconds; an interval of 0 fires once.
  // `leeway` is how late a firing may come, so the system can coalesce wake-ups.
  virtual void schedule(double firstDelay, double interval, std::chrono::microseconds leeway) = 0;

  // Stops the timer for good; a handler already running finishes.
  virtual void cancel() = 0;
};

// A place where work runs: the main queue, a serial queue or a concurrent one.
class Queue {
 public:
  virtual ~Queue() = default;

  virtual void async(Task task) = 0;

  // Runs the task on the queue and returns once it has run. Serial queues run it
  // after what is already queued. Never called from the queue itself.
  virtual void sync(Task task) = 0;

  // Runs the task on the queue `delay` seconds from now.
  virtual void after(double delay, Task task) = 0;

  virtual std::unique_ptr<Timer> makeTimer(Task handler) = 0;
};

enum class QualityOfService { userInteractive, utility };

// The main queue and its loop, plus the factory for the feature queues.
class Dispatch {
 public:
  virtual ~Dispatch() = default;

  virtual Queue& main() = 0;

  // Serves the main queue on the calling thread for the life of the process.
  virtual void runMain() = 0;

  virtual std::unique_ptr<Queue> makeSerialQueue(const std::string& label,
                                                 QualityOfService qos) = 0;
  virtual std::unique_ptr<Queue> makeConcurrentQueue(const std::string& label,
                                                     QualityOfService qos) = 0;
};

// The barrier policy, answered by whichever dispatch the program is built with. Work
// that no host command waits on (a timer's firing, a delayed call) may read the state a
// backend already mirrors; anything else pays for a round trip that orders it after
// what the desktop did before the command.

// True while the calling thread runs a timer's firing or a delayed call.
bool runningTimerWork();

// How many pieces of work from the main queue (not the loop's own timers, waits and
// posts) have started on the calling thread: one more means the work running now came
// through the queue after whatever read the count before.
std::uint64_t mainQueueWorkStarted();

}  // namespace tovrin::platform
