// What moving the mouse costs the helper on a private headless KWin: its wake-ups
// (voluntary context switches of all its threads) while KWin's pointer is moved through
// fake input, beside a spell of the same length with the pointer still, with input
// counting off and then on. With counting off, moving should cost nothing beyond the
// still spell; with it on, each move may wake it once.
//
//   kwin_pointer_wakeups [moves, default 200]
//
// Prints figures; asserts nothing.

#include "bench/x11_bench_desktop.h"
#include "tests/kwin/kwin_desktop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using tovrin::bench::LineChild;

long wakeUps(pid_t pid) {
  long total = 0;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const int moves = argc > 1 ? std::atoi(argv[1]) : 200;
  tovrin::testing::KwinDesktop kwin;
  std::vector<std::string> environment;
  for (const std::string& entry : kwin.helperEnvironment()) {
    if (entry.find('=') != std::string::npos) environment.push_back(entry);
  }
  LineChild helper({"/usr/bin/env", "-u", "DISPLAY", "-u", "SWAYSOCK", TOVRIN_HELPER_PATH},
                   environment);
  helper.readUntil("{\"type\":\"hello\"");
  long id = 0;
  auto ping = [&] {
    helper.send("{\"type\":\"ping\",\"id\":" + std::to_string(++id) + "}");
    helper.readReply("pong", id);
  };
  helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}");
  helper.readReply("snapshot", id);

  std::printf("KWin %s, %d moves\n", kwin.version().c_str(), moves);
  std::printf("%-9s %12s %12s %10s %16s\n", "counting", "moving", "still", "seconds",
              "extra per move");
  for (bool counting : {false, true}) {
    helper.send(std::string("{\"type\":\"setInputCounting\",\"on\":") +
                (counting ? "true" : "false") + "}");
    ping();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // settles after the switch
    const auto started = std::chrono::steady_clock::now();
    const long before = wakeUps(helper.pid());
    for (int i = 0; i < moves; ++i) kwin.movePointer(100 + i % 500, 100 + (i * 7) % 400);
    const long moving = wakeUps(helper.pid()) - before;
    const auto took = std::chrono::steady_clock::now() - started;
    const long stillBefore = wakeUps(helper.pid());
    std::this_thread::sleep_for(took);
    const long still = wakeUps(helper.pid()) - stillBefore;
    std::printf("%-9s %12ld %12ld %10.2f %16.2f\n", counting ? "on" : "off", moving, still,
                std::chrono::duration<double>(took).count(),
                static_cast<double>(moving - still) / moves);
  }
  helper.send("{\"type\":\"setInputCounting\",\"on\":false}");
  ping();
  return 0;
}
