// The snapshot line and the identity cache on a warm cache: nanoseconds per window,
// allocations per line, and the ratio to copying the same output bytes.
//
//   snapshot_line_bench              the table
//   snapshot_line_bench --lines N [W]  only N lines of W windows (300 unless given), for
//                                      instruction counts (valgrind --tool=callgrind)
//                                      that a busy machine does not disturb

#include "helper/apps/app_directory.h"
#include "helper/windows/snapshot_line.h"

#include "bench/allocation_counter.h"
#include "bench/best_of_rounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

using tovrin::AppDirectory;
using tovrin::WindowEntry;

class BenchApplications final : public tovrin::platform::Applications {
 public:
  std::optional<tovrin::platform::RunningApplication> runningApplication(pid_t pid) override {
    if (pid % 7 == 0) return std::nullopt;  // some owners without an application
    return tovrin::platform::RunningApplication{"com.example.app" + std::to_string(pid),
                                                "Application", pid};
  }
  std::optional<tovrin::platform::RunningApplication> frontmostApplication() override {
    return std::nullopt;
  }
};

// A desktop's worth of windows: about 25 owners, integer frames, a few fractional.
std::vector<WindowEntry> desktop(int count) {
  std::vector<WindowEntry> windows;
  for (int i = 0; i < count; ++i) {
    double fraction = i % 10 == 0 ? 0.5 : 0;
    windows.push_back({.wid = 1000 + i,
                       .pid = 400 + i % 25,
                       .layer = i % 9 == 0 ? 25 : 0,
                       .frame = {i * 3.0 - 1440 + fraction, 25.0 + i, 800, 600},
                       .onScreen = true,
                       .alpha = 1.0});
  }
  return windows;
}

using tovrin::bench::bestNs;

}  // namespace

int main(int argc, char** argv) {
  BenchApplications platform;
  AppDirectory apps(platform);
  const std::optional<tovrin::Rect> dock = tovrin::Rect{0, 1007, 1512, 70};
  const double ts = 1767225600.123456;
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--lines") {
    const auto windows = desktop(argc == 4 ? std::atoi(argv[3]) : 300);
    std::size_t bytes = 0;
    for (int i = std::atoi(argv[2]); i > 0; --i) {
      bytes += tovrin::snapshotLine(7, windows, dock, apps, ts).size();
    }
    std::printf("%zu bytes\n", bytes);
    return 0;
  }

  std::printf("%-10s %12s %14s %12s %12s %8s %10s\n", "windows", "line bytes", "ns/window",
              "allocs/line", "copy ns", "ratio", "capacity");
  for (int count : {10, 100, 1000}) {
    const auto windows = desktop(count);
    std::string warm = tovrin::snapshotLine(7, windows, dock, apps, ts);  // fills the cache

    const long before = tovrin::bench::allocationCount();
    std::string line = tovrin::snapshotLine(7, windows, dock, apps, ts);
    const long perLine = tovrin::bench::allocationCount() - before;

    const int calls = std::max(20, 200000 / count);
    const double lineNs = bestNs(calls, [&] {
      std::string text = tovrin::snapshotLine(7, windows, dock, apps, ts);
      benchmark::DoNotOptimize(text.data());
    });
    // The baseline: one buffer of the same size and a copy of the same bytes into it.
    const double copyNs = bestNs(calls, [&] {
      std::string text;
      text.reserve(128 * windows.size() + 64);
      text.append(line);
      benchmark::DoNotOptimize(text.data());
    });
    std::printf("%-10d %12zu %14.1f %12ld %12.1f %8.2f %10zu\n", count, line.size(), lineNs / count,
                perLine, copyNs, lineNs / copyNs, line.capacity());
  }

  // identity(of:) on a warm cache.
  const auto windows = desktop(100);
  for (const auto& w : windows) apps.identity(w.pid);
  const long before = tovrin::bench::allocationCount();
  std::size_t total = 0;
  const double lookupNs = bestNs(1000000, [&] {
    static std::int32_t next = 0;
    total += apps.identity(400 + (next++ % 25)).bundleIdJSON.size();
  });
  benchmark::DoNotOptimize(total);
  std::printf("identity(of:) warm: %.1f ns per lookup, %ld allocations in %d lookups\n", lookupNs,
              tovrin::bench::allocationCount() - before, 7 * 1000000);
  return 0;
}
