// The cost of one non-fresh fullscreen check with a given window list (the check every
// snapshot and poll tick runs), against building the snapshot line for the same list,
// and of one whole poll tick, all on the fakes. Prints ns per check, the platform calls
// and allocations a check makes, and the check / snapshot-line ratio.

#include "helper/apps/app_directory.h"
#include "helper/apps/frontmost_tracker.h"
#include "helper/fullscreen/capture_monitor.h"
#include "helper/fullscreen/dock_frame_cache.h"
#include "helper/fullscreen/fullscreen_monitor.h"
#include "helper/fullscreen/poller_hooks.h"
#include "helper/fullscreen/sky_light.h"
#include "helper/windows/display_cache.h"
#include "helper/windows/poller.h"
#include "helper/windows/snapshot_line.h"
#include "tests/fakes/fake_applications.h"
#include "tests/fakes/fake_display_source.h"
#include "tests/fakes/fake_window_server.h"
#include "tests/fakes/fake_window_source.h"

#include "bench/allocation_counter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

namespace tovrin {
namespace {

using testing::FakeApplications;
using testing::FakeDisplaySource;
using testing::FakeWindowServer;
using testing::FakeWindowSource;

// Time stands still, so the tracker and the display list stay young: the steady state
// between two resynchronisations.
class FixedClock final : public platform::Clock {
 public:
  double monotonicNow() const override { return 1000.0; }
  double unixNow() const override { return 1767225600.5; }
};

// Checks with a given list schedule nothing; the queue only has to exist.
class IdleQueue final : public platform::Queue {
 public:
  void async(platform::Task) override {}
  void sync(platform::Task task) override { task(); }
  void after(double, platform::Task) override {}
  std::unique_ptr<platform::Timer> makeTimer(platform::Task) override { return nullptr; }
};

class DiscardSink final : public LineSink {
 public:
  void send(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

// Counts what the platform's own answer allocates (the fake copies its space list, as
// the real platform creates its array), so the rest can be told apart.
class CountingWindowServer final : public platform::WindowServerLoader {
 public:
  explicit CountingWindowServer(FakeWindowServer& inner) : inner_(inner) {}
  std::optional<platform::WindowServerFunctions> open() override {
    std::optional<platform::WindowServerFunctions> f = inner_.open();
    auto spaces = f->copyManagedDisplaySpaces;
    f->copyManagedDisplaySpaces = [this, spaces](std::int32_t connection) {
      const long before = tovrin::bench::allocationCount();
      auto answer = spaces(connection);
      platformAllocations += tovrin::bench::allocationCount() - before;
      return answer;
    };
    return f;
  }
  long platformAllocations = 0;

 private:
  FakeWindowServer& inner_;
};

constexpr pid_t frontPid = 1;

struct World {
  World(int windowCount, int displayCount) {
    for (pid_t pid = 1; pid <= 20; ++pid) {
      applications.add(pid, "com.example.application" + std::to_string(pid), "App");
    }
    applications.bringToFront(frontPid);
    std::vector<platform::SpaceRecord> spaces;
    for (int d = 0; d < displayCount; ++d) {
      const auto id = static_cast<std::uint32_t>(d + 1);
      displays.addDisplay(id, {1920.0 * d, 0, 1920, 1080}, d == 0 ? 32 : 0);
      displays.uuids[id] = "37D8832A-2D66-02CA-B9F7-8F30A301B23" + std::to_string(d);
      spaces.push_back(FakeWindowServer::space(displays.uuids[id], 0));
    }
    spaces.push_back(FakeWindowServer::space("Main", 0));
    server.spaces = spaces;
    // Every application has windows on every display, none of them covering one.
    for (int i = 0; i < windowCount; ++i) {
      const pid_t pid = 1 + i % 20;
      const double x = 1920.0 * (i % displayCount) + 10 + i % 7;
      windows.push_back({.wid = 100 + i,
                         .pid = pid,
                         .layer = i % 5 == 0 ? 3 : 0,
                         .frame = {x, 40.0 + i % 11, 800, 600},
                         .onScreen = true,
                         .alpha = 1});
    }
    windowSource.setWindows(windows);
    monitor.check(nullptr, true);  // as at start-up; later checks are the steady state
    (void)snapshotLine(std::nullopt, windows, dock, apps, clock.unixNow());  // fills `apps`
  }

  HelperSettings settings;
  FixedClock clock;
  IdleQueue queue;
  DiscardSink out;
  FakeApplications applications;
  FakeDisplaySource displays;
  FakeWindowSource windowSource;
  FakeWindowServer server;
  CountingWindowServer countingServer{server};
  std::vector<WindowEntry> windows;
  std::optional<Rect> dock = Rect{0, 1010, 1920, 70};

  AppDirectory apps{applications};
  FrontmostTracker frontmost{applications, settings, clock};
  DisplayCache displayCache{displays, settings, clock, queue};
  SkyLight skyLight{countingServer};
  DockFrameCache dockFrame;
  CaptureMonitor capture{out, skyLight};
  FullscreenMonitor monitor{
      {out, settings, queue, frontmost, displayCache, skyLight, displays, windowSource, capture}};
  Poller poller{fullscreenPollerServices(out, clock, queue, windowSource, apps, dockFrame, skyLight,
                                         monitor)};

  // Platform calls other than the space list and the screen-watcher sample.
  long otherPlatformCalls() const {
    return displays.countCalls + displays.listCalls + displays.boundsCalls + displays.screenCalls +
           displays.uuidCalls + displays.mainCalls + applications.frontmostCalls +
           applications.lookups + windowSource.calls + server.dockCalls;
  }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void nonFreshCheck(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const long otherCalls = world.otherPlatformCalls();
  const int spaceCalls = world.server.spaceCalls;
  const long platformAllocations = world.countingServer.platformAllocations;
  const long allocationsBefore = tovrin::bench::allocationCount();

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) world.monitor.check(&world.windows, false);
  const double checkSeconds = secondsSince(start);
  const auto checks = static_cast<double>(state.iterations());

  const long ours = tovrin::bench::allocationCount() - allocationsBefore -
                    (world.countingServer.platformAllocations - platformAllocations);
  state.counters["allocs_ours"] = static_cast<double>(ours) / checks;
  state.counters["allocs_platform"] =
      static_cast<double>(world.countingServer.platformAllocations - platformAllocations) / checks;
  state.counters["space_calls"] = (world.server.spaceCalls - spaceCalls) / checks;
  state.counters["other_calls"] =
      static_cast<double>(world.otherPlatformCalls() - otherCalls) / checks;

  // The baseline, in the same run: the snapshot line for the same list.
  const auto lines = static_cast<std::int64_t>(std::min(checks, 20000.0));
  const auto lineStart = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < lines; ++i) {
    benchmark::DoNotOptimize(
        snapshotLine(std::nullopt, world.windows, world.dock, world.apps, 0.0));
  }
  const double lineNs = secondsSince(lineStart) * 1e9 / static_cast<double>(lines);
  const double checkNs = checkSeconds * 1e9 / checks;
  state.counters["ns_per_check"] = checkNs;
  state.counters["ns_per_snapshot_line"] = lineNs;
  state.counters["check_over_line"] = checkNs / lineNs;
}

void pollTick(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const long allocationsBefore = tovrin::bench::allocationCount();
  for (auto _ : state) world.poller.pollTick();
  state.counters["allocs"] =
      static_cast<double>(tovrin::bench::allocationCount() - allocationsBefore) /
      static_cast<double>(state.iterations());
}

BENCHMARK(nonFreshCheck)
    ->ArgsProduct({{10, 100, 1000}, {1, 2, 4}})
    ->ArgNames({"windows", "displays"});
BENCHMARK(pollTick)->ArgsProduct({{10, 100, 1000}, {1, 4}})->ArgNames({"windows", "displays"});

}  // namespace
}  // namespace tovrin

BENCHMARK_MAIN();
