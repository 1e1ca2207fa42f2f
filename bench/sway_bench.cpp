// The helper on a private headless sway (it starts one of its own), two figures:
//
//   snapshot   the "snapshot" round trip with 10, 100 and 300 views, beside one bare
//              get_tree request over the IPC and `swaymsg -t get_tree`, all in the same
//              run (medians, in ms); each snapshot reads the tree, so the ratio to the
//              bare get_tree is what the exact answer costs. "changed" is the same
//              round trip when the tree changed since the last one (a mark toggled on
//              the focused view, outside the timing), which the helper parses again.
//              "get_tree chg" is the bare get_tree timed the same way, after a toggle,
//              and its ratio the changed round trip's to it. "parse" is the helper's
//              parse and walk of the tree alone, in-process.
//   idle       CPU time (from /proc) of the helper with 100 views and nothing changing,
//              counting off and counting at 30 samples a second, beside a helper without
//              a desktop (counting off and on) and a bare thread waking at the same 30
//              per second
//
//   sway_bench [repetitions, default 200] [seconds per idle spell, default 20]
//
// Prints figures; asserts nothing.

#include "bench/best_of_rounds.h"
#include "bench/x11_bench_desktop.h"
#include "helper/platform/backends/sway/sway_connection.h"
#include "helper/platform/backends/sway/sway_tree.h"
#include "tests/sway/sway_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using tovrin::bench::cpuShare;
using tovrin::bench::LineChild;
using tovrin::bench::medianMs;
namespace ipc = tovrin::platform::sway::ipc;

// A thread that wakes at `hz` to absolute deadlines and does nothing else.
double bareTimerShare(double hz, double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<double> used{0};
  std::thread timer([&] {
    auto cpu = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double start = cpu();
    auto next = std::chrono::steady_clock::now();
    auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / hz));
    while (!stop) {
      next += period;
      std::this_thread::sleep_until(next);
    }
    used = cpu() - start;
  });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  timer.join();
  return used / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::atoi(argv[1]) : 200;
  double spell = argc > 2 ? std::atof(argv[2]) : 20.0;
  tovrin::testing::SwaySession sway;
  std::vector<std::string> environment;
  for (const std::string& entry : sway.helperEnvironment()) {
    if (entry.find('=') != std::string::npos) environment.push_back(entry);
  }
  auto client = sway.waylandClient();
  auto ipcConnection = tovrin::platform::sway::IpcConnection::open(sway.ipcSocket());
  std::string swaymsg = "swaymsg -s '" + sway.ipcSocket() + "' -t get_tree >/dev/null 2>&1";

  // The helper with the compositor's sockets and no DISPLAY.
  LineChild helper({"/usr/bin/env", "-u", "DISPLAY", TOVRIN_HELPER_PATH}, environment);
  helper.readUntil("{\"type\":\"hello\"");

  // The idle figures are taken at 100 views, as the X11 one is; printed after the table.
  std::string idleReport;
  auto report = [&idleReport](const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof(line), format, values...);
    idleReport += line;
  };
  auto measureIdle = [&] {
    LineChild bare({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", TOVRIN_HELPER_PATH},
                   {});
    bare.readUntil("{\"type\":\"hello\"");
    LineChild counting({"/usr/bin/env", "-u", "DISPLAY", TOVRIN_HELPER_PATH, "--input-hz=30",
                        "--input-idle-hz=30"},
                       environment);
    counting.readUntil("{\"type\":\"hello\"");
    counting.send("{\"type\":\"setInputCounting\",\"on\":true}");
    // The same counting without a desktop: what the poller costs whatever reads input.
    LineChild countingBare({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                            TOVRIN_HELPER_PATH, "--input-hz=30", "--input-idle-hz=30"},
                           {});
    countingBare.readUntil("{\"type\":\"hello\"");
    countingBare.send("{\"type\":\"setInputCounting\",\"on\":true}");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    report("\nidle, %.0f s spells, CPU share of one core, 100 views:\n", spell);
    double none = cpuShare(bare.pid(), spell);
    double idle = cpuShare(helper.pid(), spell);
    double count30 = cpuShare(counting.pid(), spell);
    double countNone = cpuShare(countingBare.pid(), spell);
    double timer = bareTimerShare(30, spell);
    report("  helper without a desktop        %9.6f\n", none);
    report("  helper on sway, counting off    %9.6f  (%.2fx the one without a desktop)\n", idle,
           none > 0 ? idle / none : 0.0);
    report("  helper on sway, counting 30/s   %9.6f  (%.2fx a bare 30/s timer)\n", count30,
           timer > 0 ? count30 / timer : 0.0);
    report("  no desktop, counting 30/s       %9.6f  (%.2fx a bare 30/s timer)\n", countNone,
           timer > 0 ? countNone / timer : 0.0);
    report("  bare timer thread at 30/s       %9.6f\n", timer);
  };

  std::printf("%6s %12s %14s %8s %12s %8s %14s %8s %10s %8s %12s %16s\n", "views", "snapshot ms",
              "get_tree ms", "ratio", "changed ms", "ratio", "get_tree chg ms", "ratio", "parse ms",
              "ratio", "swaymsg ms", "swaymsg/snapshot");
  int mapped = 0;
  long id = 0;
  for (int count : {10, 100, 300}) {
    for (; mapped < count; ++mapped) {
      // Half on each output's visible workspace.
      if (mapped == count / 2 || mapped == 0) {
        sway.command(mapped == 0 ? "focus output HEADLESS-1" : "focus output HEADLESS-2");
      }
      client->command("map v" + std::to_string(mapped) + " 200 100 org.tovrin.Bench");
    }
    // Let the compositor finish laying them out, and the helper learn the result.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int i = 0; i < 5; ++i) {
      helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}");
      helper.readReply("snapshot", id);
    }
    double snapshot = medianMs(repetitions, [&] {
      helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}");
      helper.readReply("snapshot", id);
    });
    std::size_t bytes = 0;
    double bare = medianMs(repetitions, [&] {
      bytes = ipcConnection->request(ipc::getTree, {}, std::chrono::seconds(5)).value_or("").size();
    });
    std::string treeText =
        ipcConnection->request(ipc::getTree, {}, std::chrono::seconds(5)).value_or("");
    std::size_t parsedViews = 0;
    double parse = medianMs(repetitions, [&] {
      parsedViews = tovrin::platform::sway::parseTree(treeText)
                        .value_or(tovrin::platform::wayland::CompositorTree{})
                        .views.size();
    });
    if (parsedViews == 0) std::fprintf(stderr, "the tree did not parse\n");
    // The median of `work` timed right after a mark is toggled: the compositor's own
    // work for the change (its events, a redrawn title bar) is in both figures.
    auto afterToggle = [&](auto&& work) {
      std::vector<double> times;
      for (int i = 0; i < repetitions; ++i) {
        ipcConnection->request(ipc::runCommand, "mark --toggle tovrin-bench",
                               std::chrono::seconds(5));
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
      }
      std::sort(times.begin(), times.end());
      return times[times.size() / 2];
    };
    double changed = afterToggle([&] {
      helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}");
      helper.readReply("snapshot", id);
    });
    double bareChanged =
        afterToggle([&] { ipcConnection->request(ipc::getTree, {}, std::chrono::seconds(5)); });
    int runs = count >= 300 ? 5 : 15;
    double tool = medianMs(runs, [&] {
      if (std::system(swaymsg.c_str()) != 0) std::fprintf(stderr, "swaymsg failed\n");
    });
    std::printf(
        "%6d %12.3f %14.3f %8.3f %12.3f %8.3f %14.3f %8.3f %10.3f %8.3f %12.2f %16.0f   (tree of "
        "%zu bytes, helper VmRSS %.1f MB)\n",
        count, snapshot, bare, snapshot / bare, changed, changed / bare, bareChanged,
        changed / bareChanged, parse, parse / bare, tool, tool / snapshot, bytes,
        static_cast<double>(tovrin::bench::statusKiB(helper.pid(), "VmRSS")) / 1024.0);
    if (count == 100) measureIdle();
  }

  std::printf("%s", idleReport.c_str());
  return 0;
}
