// One input poller tick: nanoseconds, allocations and platform queries per tick, for a
// tick where nothing changed and one that writes a line, against the bare reading as
// baseline; then the process CPU share of a poller running at 120 ticks a second on the
// real queues.

#include "helper/input/input_poller.h"
#include "helper/platform/shared/asio/asio_dispatch.h"

#include "bench/allocation_counter.h"
#include "bench/best_of_rounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <thread>

namespace {

using namespace tovrin;

// Input state that costs nothing to answer; counts the queries it is asked.
class BenchInput final : public platform::InputSource {
 public:
  bool typing = false;  // each reading has one more key press
  std::atomic<long> queries{0};

  std::uint64_t flagsState() override {
    ++queries;
    return platform::eventFlagMask::alphaShift;
  }
  std::uint32_t counterForEventType(std::uint32_t type) override {
    ++queries;
    if (type == platform::eventType::keyDown && typing) ++keys_;
    return type == platform::eventType::keyDown ? keys_ : 42;
  }
  bool isSecureEventInputEnabled() override {
    ++queries;
    return false;
  }
  std::optional<Point> pointerLocation() override {
    ++queries;
    return Point{100.5, 200.25};
  }
  double secondsSinceLastEventType(std::uint32_t) override {
    ++queries;
    return 0.004;  // active: the rate never switches
  }

 private:
  std::uint32_t keys_ = 1000;
};

class NoActivity final : public platform::ProcessActivity {
 public:
  platform::ActivityToken begin(std::uint64_t, std::string_view) override { return 1; }
  void end(platform::ActivityToken) override {}
};

// A sink that drops lines, keeping their size so they cannot be optimised away.
class DiscardingSink final : public LineSink {
 public:
  void send(std::string_view line) override {
    bytes += line.size();
    ++lines;
  }
  std::size_t bytes = 0;
  long lines = 0;
};

class FixedClock final : public platform::Clock {
 public:
  double monotonicNow() const override { return now; }
  double unixNow() const override { return 1767225600.0 + now; }
  double now = 0;
};

// Runs everything in place and hands the timer's handler to the benchmark, so a tick is
// exactly the poller's own work.
class InlineDispatch final : public platform::Dispatch {
 public:
  platform::Task* handler = nullptr;

  class InlineTimer final : public platform::Timer {
   public:
    void schedule(double, double, std::chrono::microseconds) override {}
    void cancel() override {}
  };
  class InlineQueue final : public platform::Queue {
   public:
    explicit InlineQueue(InlineDispatch& owner) : owner_(owner) {}
    void async(platform::Task task) override { task(); }
    void sync(platform::Task task) override { task(); }
    void after(double, platform::Task) override {}
    std::unique_ptr<platform::Timer> makeTimer(platform::Task task) override {
      owner_.stored_ = std::move(task);
      owner_.handler = &owner_.stored_;
      return std::make_unique<InlineTimer>();
    }

   private:
    InlineDispatch& owner_;
  };

  platform::Queue& main() override { return queue_; }
  void runMain() override {}
  std::unique_ptr<platform::Queue> makeSerialQueue(const std::string&,
                                                   platform::QualityOfService) override {
    return std::make_unique<InlineQueue>(*this);
  }
  std::unique_ptr<platform::Queue> makeConcurrentQueue(const std::string&,
                                                       platform::QualityOfService) override {
    return std::make_unique<InlineQueue>(*this);
  }

 private:
  InlineQueue queue_{*this};
  platform::Task stored_;
};

using tovrin::bench::bestNs;

struct TickFigures {
  double ns;
  double allocations;
  double queries;
};

TickFigures measureTick(bool typing) {
  InlineDispatch dispatch;
  BenchInput input;
  NoActivity activity;
  DiscardingSink sink;
  HelperSettings settings;
  FixedClock clock;
  InputPoller poller(dispatch, input, activity, sink, settings, clock);
  poller.setCounting(true);
  platform::Task& tick = *dispatch.handler;
  input.typing = typing;
  tick();  // warm

  constexpr int counted = 10000;
  const long allocationsBefore = tovrin::bench::allocationCount();
  const long queriesBefore = input.queries.load();
  for (int i = 0; i < counted; ++i) tick();
  TickFigures figures{0, double(tovrin::bench::allocationCount() - allocationsBefore) / counted,
                      double(input.queries.load() - queriesBefore) / counted};
  figures.ns = bestNs(200000, [&] { tick(); });
  benchmark::DoNotOptimize(sink.bytes);
  return figures;
}

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Queues live until exit, like the program's own.
platform::AsioDispatch& asioDispatch() {
  static auto* dispatch = new platform::AsioDispatch();
  return *dispatch;
}

// The process CPU share of `seconds` of `run` while the main thread sleeps.
template <typename Start, typename Stop>
double processCoreShare(double seconds, Start&& start, Stop&& stop) {
  const double cpuBefore = cpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  start();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
  return (cpuSeconds() - cpuBefore) / wall.count();
}

// The baseline: a bare timer at 120 per second on a serial Asio queue, doing nothing.
double bareTimerCoreShareAt120Hz(double seconds) {
  static auto queue =
      asioDispatch().makeSerialQueue("bench.timer", platform::QualityOfService::userInteractive);
  static std::unique_ptr<platform::Timer> timer;
  return processCoreShare(
      seconds,
      [] {
        queue->sync([] {
          timer = queue->makeTimer([] {});
          timer->schedule(1.0 / 120, 1.0 / 120, std::chrono::microseconds(416));
        });
      },
      [] { queue->sync([] { timer->cancel(); }); });
}

// The whole process while a poller on the Asio queues ticks at 120 per second with a
// line each tick and the main thread asleep. The platform queries here cost nothing;
// the real backend's own cost adds to this.
double processCoreShareAt120Hz(double seconds) {
  static auto* dispatch = &asioDispatch();
  static auto* input = new BenchInput();
  static auto* activity = new NoActivity();
  static auto* sink = new DiscardingSink();
  static auto* settings = new HelperSettings{.inputHz = 120.0, .inputIdleHz = 120.0};
  static auto* poller =
      new InputPoller(*dispatch, *input, *activity, *sink, *settings, platform::systemClock());
  input->typing = true;
  const long linesBefore = sink->lines;
  const double share = processCoreShare(
      seconds, [] { poller->setCounting(true); }, [] { poller->setCounting(false); });
  std::printf("  %ld ticks in %.1f s\n", sink->lines - linesBefore, seconds);
  return share;
}

}  // namespace

int main() {
  // The baseline: the bare six-query reading a tick starts with.
  BenchInput input;
  const double readingNs = bestNs(1000000, [&] { benchmark::DoNotOptimize(readInput(input)); });

  const TickFigures idle = measureTick(false);
  const TickFigures active = measureTick(true);

  std::printf("%-22s %10s %12s %14s %12s %16s\n", "", "ns/tick", "allocs/tick", "queries/tick",
              "x reading", "core at 120 Hz");
  std::printf("%-22s %10.1f %12s %14s %12.2f %15.5f%%\n", "reading (baseline)", readingNs, "-", "6",
              1.0, readingNs * 120 / 1e9 * 100);
  std::printf("%-22s %10.1f %12.2f %14.2f %12.2f %15.5f%%\n", "idle tick (no line)", idle.ns,
              idle.allocations, idle.queries, idle.ns / readingNs, idle.ns * 120 / 1e9 * 100);
  std::printf("%-22s %10.1f %12.2f %14.2f %12.2f %15.5f%%\n", "tick writing a line", active.ns,
              active.allocations, active.queries, active.ns / readingNs,
              active.ns * 120 / 1e9 * 100);

  std::printf("on the Asio queues at 120 Hz, process CPU in %% of one core:\n");
  const double bare = bareTimerCoreShareAt120Hz(2.0);
  std::printf("  bare timer, empty handler (baseline): %.3f%%\n", bare * 100);
  const double share = processCoreShareAt120Hz(2.0);
  std::printf("  input poller, a line every tick:      %.3f%% (%.2f x baseline)\n", share * 100,
              share / bare);
  return 0;
}
