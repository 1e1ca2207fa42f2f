// The helper's idle cost on a real X desktop with 100 windows: poller stopped, input
// counting off, so only the fullscreen idle check runs once a second. Prints its CPU
// time over the period (60 s unless given) from /proc and its resident and private
// memory, beside a helper without a desktop measured over the same period.

#include "bench/x11_bench_desktop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  tovrin::bench::BenchDesktop desktop;
  if (!desktop.ok()) {
    std::fprintf(stderr, "no test desktop\n");
    return 1;
  }
  tovrin::bench::LineChild client({TOVRIN_TEST_CLIENT_PATH}, {});
  client.readLine();
  int mapped = 0;
  tovrin::bench::mapWindows(client, mapped, 100);

  tovrin::bench::LineChild onDesktop({TOVRIN_HELPER_PATH}, {});
  tovrin::bench::LineChild without({TOVRIN_HELPER_PATH}, {"DISPLAY="});
  onDesktop.readUntil("{\"type\":\"hello\"");
  without.readUntil("{\"type\":\"hello\"");
  onDesktop.send("{\"type\":\"snapshot\",\"id\":1}");
  onDesktop.readUntil("{\"type\":\"snapshot\"");
  std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up work is not idle cost

  double desktopBefore = tovrin::bench::cpuSeconds(onDesktop.pid());
  double withoutBefore = tovrin::bench::cpuSeconds(without.pid());
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  double desktopUsed = tovrin::bench::cpuSeconds(onDesktop.pid()) - desktopBefore;
  double withoutUsed = tovrin::bench::cpuSeconds(without.pid()) - withoutBefore;

  std::printf("idle over %.0f s with 100 windows (CPU from /proc/PID/task/*/schedstat)\n", seconds);
  std::printf("%-22s %10s %12s %12s %12s\n", "", "CPU ms", "% of a core", "RSS KiB", "private KiB");
  for (auto [label, pid, used] : {std::tuple{"helper on the desktop", onDesktop.pid(), desktopUsed},
                                  std::tuple{"helper without one", without.pid(), withoutUsed}}) {
    std::printf("%-22s %10.1f %12.4f %12ld %12ld\n", label, used * 1000.0, used / seconds * 100.0,
                tovrin::bench::statusKiB(pid, "VmRSS"), tovrin::bench::privateKiB(pid));
  }
  return 0;
}
