// What the helper costs while nothing happens: wake-ups per second (voluntary context
// switches of all its threads, from /proc/PID/task/*/status) and CPU time (schedstat)
// in each steady state, for each backend this machine has (none; X11 on a private test
// desktop with 100 windows). Beside each state, in the same spell, bare threads of this
// program sleep to absolute deadlines at the same rates as the helper's timers: the floor
// of waking that often here. Goals: wake-ups at most 1.1x the timer ticks, CPU at most
// 1.5x the bare threads'. Also the resident and private memory after each spell.
//
//   idle_wakeups [seconds per state, default 10] [helper, default the one built here]

#include "bench/x11_bench_desktop.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using tovrin::bench::LineChild;

struct ThreadFigures {
  long wakeUps = 0;  // voluntary context switches
  double cpu = 0;    // seconds on the CPU
};

ThreadFigures readTask(const std::filesystem::path& task) {
  ThreadFigures figures;
  std::ifstream status(task / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
      figures.wakeUps = std::stol(line.substr(24));
  }
  std::ifstream schedstat(task / "schedstat");
  double nanoseconds = 0;
  if (schedstat >> nanoseconds) figures.cpu = nanoseconds / 1e9;
  return figures;
}

// Every thread of the process by id, with its name.
std::map<std::string, std::pair<std::string, ThreadFigures>> readThreads(pid_t pid) {
  std::map<std::string, std::pair<std::string, ThreadFigures>> threads;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    threads[task.path().filename()] = {name, readTask(task.path())};
  }
  return threads;
}

// A thread doing nothing but waking `hz` times a second until stopped; its figures are
// read from /proc at the same moments as the helper's.
class BareTimer {
 public:
  explicit BareTimer(double hz)
      : thread_([this, hz] {
          tid_ = static_cast<pid_t>(::gettid());
          started_.store(true);
          const long step = static_cast<long>(1e9 / hz);
          timespec deadline{};
          ::clock_gettime(CLOCK_MONOTONIC, &deadline);
          while (!stop_.load()) {
            deadline.tv_nsec += step;
            deadline.tv_sec += deadline.tv_nsec / 1'000'000'000L;
            deadline.tv_nsec %= 1'000'000'000L;
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
          }
        }) {
    while (!started_.load()) std::this_thread::yield();
  }
  ~BareTimer() {
    stop_ = true;
    ::pthread_kill(thread_.native_handle(), SIGUSR1);  // cuts the sleep short
    thread_.join();
  }
  ThreadFigures figures() const { return readTask("/proc/self/task/" + std::to_string(tid_)); }

 private:
  std::atomic<bool> stop_{false}, started_{false};
  pid_t tid_ = 0;
  std::thread thread_;
};

struct State {
  const char* name;
  bool desktop;
  std::vector<std::string> options;
  std::vector<std::string> commands;  // sent once the helper has started
  std::vector<double> timerHz;        // the helper's timers in this state
};

struct Result {
  double wakeUps = 0, ticks = 0, cpu = 0, bareWakeUps = 0, bareCpu = 0;
  long rssKiB = 0, privateKiB = 0;
  std::vector<std::pair<std::string, double>> perThread;  // wake-ups per second
};

const char* helperPath = TOVRIN_HELPER_PATH;

Result measure(const State& state, double seconds) {
  std::vector<std::string> environment;
  if (!state.desktop) environment.push_back("DISPLAY=");
  std::vector<std::string> argv{helperPath};
  argv.insert(argv.end(), state.options.begin(), state.options.end());
  LineChild helper(argv, environment);
  helper.readUntil("{\"type\":\"hello\"");
  helper.send("{\"type\":\"snapshot\",\"id\":1}");
  helper.readUntil("{\"type\":\"snapshot\"");
  for (const std::string& command : state.commands) helper.send(command);
  helper.send("{\"type\":\"ping\",\"id\":2}");
  helper.readUntil("{\"type\":\"pong\"");
  // Start-up work (and the desktop settling after the last state) is not idle cost.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  // Pushed lines are read as they come, so the helper never waits on a full pipe.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) helper.readLine(0.2);
  });
  std::vector<std::unique_ptr<BareTimer>> bare;
  for (double hz : state.timerHz) bare.push_back(std::make_unique<BareTimer>(hz));
  std::vector<ThreadFigures> bareBefore;
  for (auto& timer : bare) bareBefore.push_back(timer->figures());
  const auto before = readThreads(helper.pid());
  const double start = tovrin::bench::nowSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const auto after = readThreads(helper.pid());
  const double elapsed = tovrin::bench::nowSeconds() - start;
  Result result;
  for (std::size_t i = 0; i < bare.size(); ++i) {
    const ThreadFigures now = bare[i]->figures();
    result.bareWakeUps += (now.wakeUps - bareBefore[i].wakeUps) / elapsed;
    result.bareCpu += (now.cpu - bareBefore[i].cpu) / elapsed;
  }
  bare.clear();
  done = true;
  reader.join();

  for (const auto& [id, entry] : after) {
    ThreadFigures was;
    if (auto found = before.find(id); found != before.end()) was = found->second.second;
    const double wakeUps = (entry.second.wakeUps - was.wakeUps) / elapsed;
    result.wakeUps += wakeUps;
    result.cpu += (entry.second.cpu - was.cpu) / elapsed;
    if (wakeUps > 0.05) result.perThread.emplace_back(entry.first, wakeUps);
  }
  for (double hz : state.timerHz) result.ticks += hz;
  result.rssKiB = tovrin::bench::statusKiB(helper.pid(), "VmRSS");
  result.privateKiB = tovrin::bench::privateKiB(helper.pid());
  helper.send("{\"type\":\"quit\"}");
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  ::sigaction(SIGUSR1, &wake, nullptr);  // no SA_RESTART: a bare timer's sleep ends
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!(seconds > 0)) {
    std::fprintf(stderr, "usage: idle_wakeups [seconds per state] [helper]\n");
    return 2;
  }
  if (argc > 2) helperPath = argv[2];
  // The ticks of each state: the fullscreen idle check (1 per second while the poller is
  // slower), the X11 desktop's monitor re-read (every --resync-ms, 5 s; it rides on another
  // tick, but its round trip is a wake-up), the poller, the input poller at its idle rate.
  const double resyncHz = 0.2;
  std::vector<State> states = {
      {"no desktop, idle", false, {}, {}, {1.0}},
  };
  tovrin::bench::BenchDesktop desktop;
  std::unique_ptr<LineChild> client;
  if (desktop.ok()) {
    client = std::make_unique<LineChild>(std::vector<std::string>{TOVRIN_TEST_CLIENT_PATH},
                                         std::vector<std::string>{});
    client->readLine();
    int mapped = 0;
    tovrin::bench::mapWindows(*client, mapped, 100);
    // The window manager goes on placing and decorating them for a while.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::string countingOn = R"({"type":"setInputCounting","on":true})";
    states.push_back({"X11, idle", true, {}, {}, {1.0, resyncHz}});
    states.push_back({"X11, counting, no input", true, {}, {countingOn}, {1.0, resyncHz, 10.0}});
    states.push_back({"X11, counting at 30/s",
                      true,
                      {"--input-idle-hz=30"},
                      {countingOn},
                      {1.0, resyncHz, 30.0}});
    states.push_back({"X11, pushed snapshots 1/s",
                      true,
                      {},
                      {R"({"type":"setPollRate","hz":1})"},
                      {1.0, resyncHz}});
  } else {
    std::fprintf(stderr, "idle_wakeups: no test desktop; the X11 states are left out\n");
  }

  std::printf("over %.0f s per state; X11 states on a private desktop with 100 windows\n", seconds);
  std::printf("%-28s %8s %8s %7s %10s %10s %7s %8s %8s\n", "state", "ticks/s", "wakes/s", "ratio",
              "CPU %", "bare CPU %", "ratio", "RSS KiB", "priv KiB");
  for (const State& state : states) {
    Result r = measure(state, seconds);
    // Per-state and bare figures: ticks counted as one per timer firing.
    std::printf("%-28s %8.2f %8.2f %7.2f %10.4f %10.4f %7.2f %8ld %8ld\n", state.name, r.ticks,
                r.wakeUps, r.ticks > 0 ? r.wakeUps / r.ticks : 0.0, 100.0 * r.cpu,
                100.0 * r.bareCpu, r.bareCpu > 0 ? r.cpu / r.bareCpu : 0.0, r.rssKiB, r.privateKiB);
    std::printf("  threads:");
    for (const auto& [name, wakeUps] : r.perThread)
      std::printf(" %s %.2f/s", name.c_str(), wakeUps);
    std::printf("   (bare threads %.2f wakes/s)\n", r.bareWakeUps);
  }
  std::printf("goals: wakes/s at most 1.1x ticks/s; CPU at most 1.5x the bare threads\n");
  return 0;
}
