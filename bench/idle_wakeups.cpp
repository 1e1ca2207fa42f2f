// What the helper costs while nothing happens: wake-ups per second (voluntary context
// switches of all its threads, from /proc/PID/task/*/status) and CPU time (schedstat)
// in each steady state, for each backend this machine has: none; sway, GNOME Shell and
// KWin, each headless and private to this run; X11 on a private test desktop. Each desktop
// shows 100 windows. Beside each state, in the same spell, bare threads of this program
// sleep to absolute deadlines at the same rates as the helper's timers: the floor of
// waking that often here. Goals: wake-ups at most 1.1x the timer ticks, CPU at most
// 1.5x the bare threads'. A second baseline, threads that each run an Asio io_context
// with one timer at the same rates, shows what the dispatch model itself costs beside
// the bare sleep ("vs Asio": the helper against it). With pushed snapshots a third, a
// bare thread writing the helper's own pushed line to a pipe at the same rate, is the
// least that work costs ("vs write"; goal at most 1.5x), and a fourth, an Asio timer
// writing the same line, the least it costs on the helper's dispatch. Pushed snapshots
// are measured with the helper and all baselines on one processor, each waking in a slot
// of its own between two pushes: where each wakes, and beside whom, otherwise moves the
// figures more than anything they compare. Also the resident and private
// memory after each spell, and how many threads the helper has. A backend this machine
// cannot run prints one skipped row.
//
//   idle_wakeups [seconds per state, default 10] [helper, default the one built here]
//                [desktops: some of none,sway,gnome,kwin,x11 joined by commas; default all]

#include "bench/x11_bench_desktop.h"
#if TOVRIN_IDLE_SWAY
#include "tests/sway/sway_session.h"
#endif
#if TOVRIN_IDLE_KWIN
#include "tests/kwin/kwin_desktop.h"
#endif
#if TOVRIN_IDLE_PIPEWIRE
#include "tests/pipewire/pipewire_daemon.h"
#include "tests/support/line_client.h"
#endif

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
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

using Clock = std::chrono::steady_clock;

// When a baseline thread wakes: first at `first`, then every 1/hz after it.
struct Ticks {
  double hz = 1;
  Clock::time_point first = Clock::now();
  Clock::duration step() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
  }
};

// A pipe whose read end another thread drains: where the writing baselines write.
class DrainedPipe {
 public:
  DrainedPipe() {
    if (::pipe2(pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    drain_ = std::thread([this] {
      char buffer[65536];
      while (::read(pipe_[0], buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedPipe() {
    ::close(pipe_[1]);
    drain_.join();
    ::close(pipe_[0]);
  }
  DrainedPipe(const DrainedPipe&) = delete;
  DrainedPipe& operator=(const DrainedPipe&) = delete;

  void write(const std::string& bytes) const {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(pipe_[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int pipe_[2] = {-1, -1};
  std::thread drain_;
};

// A thread that sleeps to absolute deadlines (clock_nanosleep, the least a wake-up
// costs) and, given a line, writes it to a drained pipe at each: the bare timer and
// the bare writer.
class BareTimer {
 public:
  explicit BareTimer(Ticks ticks, std::string line = {})
      : line_(line.empty() ? std::string() : std::move(line) + "\n"),
        pipe_(line_.empty() ? nullptr : std::make_unique<DrainedPipe>()) {
    thread_ = std::thread([this, ticks] {
      tid_ = static_cast<pid_t>(::gettid());
      started_.store(true);
      const auto since = ticks.first.time_since_epoch();  // the steady clock is CLOCK_MONOTONIC
      const auto step = ticks.step();
      for (auto due = since; !stop_.load(); due += step) {
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(due);
        const timespec deadline{whole.count(),
                                static_cast<long>(std::chrono::nanoseconds(due - whole).count())};
        if (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) continue;
        if (pipe_) pipe_->write(line_);
      }
    });
    while (!started_.load()) std::this_thread::yield();
  }
  ~BareTimer() {
    stop_ = true;
    ::pthread_kill(thread_.native_handle(), SIGUSR1);  // cuts the sleep short
    thread_.join();
  }
  BareTimer(const BareTimer&) = delete;
  BareTimer& operator=(const BareTimer&) = delete;
  ThreadFigures figures() const { return readTask("/proc/self/task/" + std::to_string(tid_)); }

 private:
  std::string line_;
  std::unique_ptr<DrainedPipe> pipe_;
  std::atomic<bool> stop_{false}, started_{false};
  pid_t tid_ = 0;
  std::thread thread_;
};

// The same from a timer on an Asio io_context of its own, re-armed from its handler as
// the helper's timers are: what the dispatch model costs, with or without the write.
class AsioTimerThread {
 public:
  explicit AsioTimerThread(Ticks ticks, std::string line = {})
      : line_(line.empty() ? std::string() : std::move(line) + "\n"),
        pipe_(line_.empty() ? nullptr : std::make_unique<DrainedPipe>()),
        timer_(context_),
        step_(ticks.step()),
        due_(ticks.first) {
    arm();
    thread_ = std::thread([this] {
      tid_ = static_cast<pid_t>(::gettid());
      started_.store(true);
      context_.run();
    });
    while (!started_.load()) std::this_thread::yield();
  }
  ~AsioTimerThread() {
    context_.stop();
    thread_.join();
  }
  AsioTimerThread(const AsioTimerThread&) = delete;
  AsioTimerThread& operator=(const AsioTimerThread&) = delete;
  ThreadFigures figures() const { return readTask("/proc/self/task/" + std::to_string(tid_)); }

 private:
  void arm() {
    timer_.expires_at(due_);
    due_ += step_;
    timer_.async_wait([this](const std::error_code& error) {
      if (error) return;
      if (pipe_) pipe_->write(line_);
      arm();
    });
  }

  std::string line_;
  std::unique_ptr<DrainedPipe> pipe_;
  asio::io_context context_{1};
  asio::steady_timer timer_;
  Clock::duration step_;
  Clock::time_point due_;
  std::atomic<bool> started_{false};
  pid_t tid_ = 0;
  std::thread thread_;
};

// Holds the calling thread, and every thread and child it starts meanwhile, on the last
// processor it may use; gives the rest back when it goes. Pushed snapshots are measured
// so: the helper and each baseline wake on the same processor, from the same idle state,
// which is what their figures differ by most from one run to the next otherwise.
class OneProcessor {
 public:
  OneProcessor() {
    ::sched_getaffinity(0, sizeof was_, &was_);
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
      if (!CPU_ISSET(cpu, &was_)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      ::sched_setaffinity(0, sizeof one, &one);
      processor_ = cpu;
      return;
    }
  }
  ~OneProcessor() { ::sched_setaffinity(0, sizeof was_, &was_); }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;
  int processor() const { return processor_; }

 private:
  cpu_set_t was_{};
  int processor_ = -1;
};

struct State {
  std::string name;
  std::vector<std::string> environment;  // for the helper; "NAME=" removes NAME
  std::vector<std::string> options;
  std::vector<std::string> commands;  // sent once the helper has started
  std::vector<double> timerHz;        // the helper's timers in this state
  double pushHz = 0;                  // pushed snapshots per second
};

struct Result {
  double wakeUps = 0, ticks = 0, cpu = 0, bareWakeUps = 0, bareCpu = 0, asioCpu = 0;
  double writerCpu = 0, asioWriterCpu = 0;  // the writing baselines', with pushed snapshots
  std::size_t pushedBytes = 0;              // of one pushed snapshot line
  int processor = -1;                       // the one all ran on, with pushed snapshots
  long rssKiB = 0, privateKiB = 0;
  std::vector<std::pair<std::string, double>> perThread;  // wake-ups per second
  std::size_t threads = 0;                                // all of them, awake or not
};

const char* helperPath = TOVRIN_HELPER_PATH;

Result measure(const State& state, double seconds) {
  std::optional<OneProcessor> pinned;
  if (state.pushHz > 0) pinned.emplace();  // before the helper starts, which inherits it
  std::vector<std::string> argv{helperPath};
  argv.insert(argv.end(), state.options.begin(), state.options.end());
  LineChild helper(argv, state.environment);
  helper.readUntil("{\"type\":\"hello\"");
  helper.send("{\"type\":\"snapshot\",\"id\":1}");
  helper.readReply("snapshot", 1);
  for (const std::string& command : state.commands) helper.send(command);
  helper.send("{\"type\":\"ping\",\"id\":2}");
  helper.readReply("pong", 2);
  // The writing baselines write what the helper pushes: a pushed snapshot line as it is now.
  std::string pushed;
  Clock::time_point pushedAt = Clock::now();
  if (state.pushHz > 0) {
    pushed = helper.readUntil("{\"type\":\"snapshot\",\"id\":null,", 10.0);
    pushedAt = Clock::now();
  }
  // Start-up work (and the desktop settling after the last state) is not idle cost.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  // Pushed lines are read as they come, so the helper never waits on a full pipe.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) helper.readLine(0.2);
  });
  // With pushed snapshots each baseline has a slot of its own between two pushes: on one
  // processor, two that woke together would share the cost of waking.
  const auto slot = [&](int k) {
    if (pushed.empty()) return Ticks{0, Clock::now()};
    Ticks ticks{state.pushHz, pushedAt};
    const auto step = ticks.step();
    while (ticks.first < Clock::now()) ticks.first += step;
    ticks.first += step * k / 5;
    return ticks;
  };
  std::vector<std::unique_ptr<BareTimer>> bare;
  std::vector<std::unique_ptr<AsioTimerThread>> onAsio;
  for (double hz : state.timerHz) {
    Ticks first = slot(1), second = slot(2);
    first.hz = second.hz = hz;
    bare.push_back(std::make_unique<BareTimer>(first));
    onAsio.push_back(std::make_unique<AsioTimerThread>(second));
  }
  std::unique_ptr<BareTimer> writer;
  std::unique_ptr<AsioTimerThread> asioWriter;
  if (!pushed.empty()) {
    writer = std::make_unique<BareTimer>(slot(3), pushed);
    asioWriter = std::make_unique<AsioTimerThread>(slot(4), pushed);
  }
  std::vector<ThreadFigures> bareBefore, asioBefore;
  for (auto& timer : bare) bareBefore.push_back(timer->figures());
  for (auto& timer : onAsio) asioBefore.push_back(timer->figures());
  const ThreadFigures writerBefore = writer ? writer->figures() : ThreadFigures{};
  const ThreadFigures asioWriterBefore = asioWriter ? asioWriter->figures() : ThreadFigures{};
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
    result.asioCpu += (onAsio[i]->figures().cpu - asioBefore[i].cpu) / elapsed;
  }
  if (writer) {
    result.writerCpu = (writer->figures().cpu - writerBefore.cpu) / elapsed;
    result.asioWriterCpu = (asioWriter->figures().cpu - asioWriterBefore.cpu) / elapsed;
    result.pushedBytes = pushed.size() + 1;
    result.processor = pinned->processor();
  }
  writer.reset();
  asioWriter.reset();
  bare.clear();
  onAsio.clear();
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
  result.threads = after.size();
  for (double hz : state.timerHz) result.ticks += hz;
  result.rssKiB = tovrin::bench::statusKiB(helper.pid(), "VmRSS");
  result.privateKiB = tovrin::bench::privateKiB(helper.pid());
  helper.send("{\"type\":\"quit\"}");
  return result;
}

// The ticks of each state: the fullscreen idle check (1 per second while the poller is
// slower), the desktop's re-read of its monitors where it has one (sway and X11 with
// RandR hear of every change and re-read once a minute; it rides on another tick, but
// its round trip is a wake-up), the poller, the input poller at its idle rate.
constexpr double backstopHz = 1.0 / 60;
const std::string countingOn = R"({"type":"setInputCounting","on":true})";
const std::string pollAt1Hz = R"({"type":"setPollRate","hz":1})";

// Idle, counting without input, pushed snapshots: the states every desktop is measured in.
std::vector<State> desktopStates(const std::string& desktop,
                                 const std::vector<std::string>& environment,
                                 std::vector<double> ticks) {
  std::vector<double> counting = ticks;
  counting.push_back(10.0);
  return {{desktop + ", idle", environment, {}, {}, ticks},
          {desktop + ", counting, no input", environment, {}, {countingOn}, counting},
          {desktop + ", pushed snapshots 1/s", environment, {}, {pollAt1Hz}, ticks, 1.0}};
}

void printHeader(double seconds) {
  std::printf("over %.0f s per state; each desktop private to this run, with 100 windows\n",
              seconds);
  std::printf("%-32s %8s %8s %7s %10s %10s %7s %8s %8s %8s %11s %8s\n", "state", "ticks/s",
              "wakes/s", "ratio", "CPU %", "bare CPU %", "ratio", "vs Asio", "RSS KiB", "priv KiB",
              "write CPU %", "vs write");
}

void run(const State& state, double seconds) {
  Result r = measure(state, seconds);
  std::printf("%-32s %8.2f %8.2f %7.2f %10.4f %10.4f %7.2f %8.2f %8ld %8ld", state.name.c_str(),
              r.ticks, r.wakeUps, r.ticks > 0 ? r.wakeUps / r.ticks : 0.0, 100.0 * r.cpu,
              100.0 * r.bareCpu, r.bareCpu > 0 ? r.cpu / r.bareCpu : 0.0,
              r.asioCpu > 0 ? r.cpu / r.asioCpu : 0.0, r.rssKiB, r.privateKiB);
  if (r.writerCpu > 0) {
    std::printf(" %11.4f %8.2f\n", 100.0 * r.writerCpu, r.cpu / r.writerCpu);
  } else {
    std::printf(" %11s %8s\n", "-", "-");
  }
  if (r.pushedBytes > 0) {
    std::printf(
        "  pushed line: %zu bytes; all on processor %d; CPU per push: helper %.1f us, bare "
        "writer %.1f us, Asio writer %.1f us (helper vs Asio writer %.2f)\n",
        r.pushedBytes, r.processor, 1e6 * r.cpu / state.pushHz, 1e6 * r.writerCpu / state.pushHz,
        1e6 * r.asioWriterCpu / state.pushHz, r.asioWriterCpu > 0 ? r.cpu / r.asioWriterCpu : 0.0);
  }
  std::printf("  %zu threads, waking:", r.threads);
  for (const auto& [name, wakeUps] : r.perThread) std::printf(" %s %.2f/s", name.c_str(), wakeUps);
  std::printf("   (bare threads %.2f wakes/s)\n", r.bareWakeUps);
}

void skipped(const char* desktop, const char* why) {
  std::printf("%-32s skipped: %s\n", desktop, why);
}

void runSway(double seconds) {
#if TOVRIN_IDLE_SWAY
  tovrin::testing::SwaySession sway;
  if (!sway.running()) return skipped("sway", "the compositor did not start");
  std::vector<std::string> environment{"DISPLAY=", "I3SOCK="};
  for (const std::string& entry : sway.helperEnvironment()) {
    if (entry.find('=') != std::string::npos) environment.push_back(entry);
  }
  auto client = sway.waylandClient();
  for (int i = 0; i < 100; ++i) {
    // Half on each output's visible workspace.
    if (i == 0 || i == 50)
      sway.command(i == 0 ? "focus output HEADLESS-1" : "focus output HEADLESS-2");
    client->command("map v" + std::to_string(i) + " 200 100 org.tovrin.Bench");
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the layout settles
  for (const State& state : desktopStates("sway", environment, {1.0, backstopHz}))
    run(state, seconds);
#if TOVRIN_IDLE_PIPEWIRE
  // The screen-cast watch connected to a PipeWire (the states above have none), with
  // nothing cast and with a cast running.
  tovrin::testing::PipeWireDaemon pipewire;
  std::vector<std::string> watched = environment;
  watched.push_back("PIPEWIRE_RUNTIME_DIR=" + pipewire.runtimeFolder());
  run({"sway, idle, PipeWire watched", watched, {}, {}, {1.0, backstopHz}}, seconds);
  tovrin::testing::LineClient cast({TOVRIN_VIDEO_NODE_CLIENT},
                                   {{"XDG_RUNTIME_DIR=" + pipewire.runtimeFolder()}}, true);
  cast.readLine(5.0);
  if (cast.command("node node.name=xdpw-stream-bench media.class=Video/Source", 5.0)
          .starts_with("running")) {
    run({"sway, idle, screen cast running", watched, {}, {}, {1.0, backstopHz}}, seconds);
  } else {
    skipped("sway, screen cast running", "the test client's node did not run");
  }
#endif
#else
  (void)seconds;
  skipped("sway", "built without sway and its Wayland client");
#endif
}

void runGnome(double seconds) {
#if TOVRIN_IDLE_GNOME
  char pattern[] = "/tmp/tovrin-gnome-idle-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return skipped("GNOME Shell", "no state directory");
  const std::string state = pattern;
  const std::string scripts = TOVRIN_SOURCE_DIR "/tests/gnome";
  struct Stop {
    std::string command;
    ~Stop() { std::system(command.c_str()); }
  } stop{"bash '" + scripts + "/stop-gnome-shell.sh' '" + state + "' >/dev/null 2>&1; rm -rf '" +
         state + "'"};
  if (std::system(("bash '" + scripts + "/start-gnome-shell.sh' '" + state + "' '" + helperPath +
                   "' '" TOVRIN_SOURCE_DIR "' >/dev/null 2>&1")
                      .c_str()) != 0) {
    return skipped("GNOME Shell", "the Shell did not start");
  }
  std::vector<std::string> environment{"DISPLAY="};
  std::ifstream env(state + "/shell.env");
  for (std::string line; std::getline(env, line);) {
    if (line.find('=') != std::string::npos) environment.push_back(line);
  }
  // The windows' program talks to the Shell through the same environment.
  LineChild windows(
      {"/usr/bin/gjs", scripts + "/test-window.js", "idle", "com.tovrin.TestWindow", "100"},
      environment);
  if (windows.readUntil("ready", 60.0).empty()) {
    return skipped("GNOME Shell", "the test windows did not open");
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the Shell places them
  for (const State& s : desktopStates("GNOME Shell", environment, {1.0})) run(s, seconds);
#else
  (void)seconds;
  skipped("GNOME Shell", "built without the GNOME Shell backend");
#endif
}

void runKwin(double seconds) {
#if TOVRIN_IDLE_KWIN
  std::unique_ptr<tovrin::testing::KwinDesktop> kwin;
  try {
    kwin = std::make_unique<tovrin::testing::KwinDesktop>();
  } catch (const std::exception& e) {
    return skipped("KWin", e.what());
  }
  std::vector<std::string> environment{"DISPLAY=", "SWAYSOCK=", "I3SOCK="};
  for (const std::string& entry : kwin->helperEnvironment()) {
    if (entry.find('=') != std::string::npos) environment.push_back(entry);
  }
  auto client = kwin->waylandClient();
  for (int i = 0; i < 100; ++i)
    client->command("map v" + std::to_string(i) + " 200 100 org.tovrin.Bench");
  std::this_thread::sleep_for(std::chrono::seconds(2));  // KWin places them
  for (const State& state : desktopStates("KWin", environment, {1.0})) run(state, seconds);
#else
  (void)seconds;
  skipped("KWin", "built without the KWin backend");
#endif
}

void runX11(double seconds) {
  tovrin::bench::BenchDesktop desktop;
  if (!desktop.ok()) return skipped("X11", "no test desktop");
  LineChild client(std::vector<std::string>{TOVRIN_TEST_CLIENT_PATH}, {});
  client.readLine();
  int mapped = 0;
  tovrin::bench::mapWindows(client, mapped, 100);
  // The window manager goes on placing and decorating them for a while.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  std::vector<State> states = desktopStates("X11", {}, {1.0});
  states.insert(states.begin() + 2,
                {"X11, counting at 30/s", {}, {"--input-idle-hz=30"}, {countingOn}, {1.0, 30.0}});
  // At a rate where the push itself, not the wake-up around it, is most of the cost.
  states.push_back(
      {"X11, pushed snapshots 60/s", {}, {}, {R"({"type":"setPollRate","hz":60})"}, {60.0}, 60.0});
  for (const State& state : states) run(state, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  ::sigaction(SIGUSR1, &wake, nullptr);  // no SA_RESTART: a bare timer's sleep ends
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!(seconds > 0)) {
    std::fprintf(stderr, "usage: idle_wakeups [seconds per state] [helper] [desktops]\n");
    return 2;
  }
  if (argc > 2 && argv[2][0] != '\0') helperPath = argv[2];
  const std::string desktops = argc > 3 ? "," + std::string(argv[3]) + "," : "";
  const auto wanted = [&](const char* name) {
    return desktops.empty() || desktops.find("," + std::string(name) + ",") != std::string::npos;
  };
  printHeader(seconds);
  if (wanted("none")) {
    run({"no desktop, idle", {"DISPLAY=", "WAYLAND_DISPLAY=", "SWAYSOCK="}, {}, {}, {1.0}},
        seconds);
  }
  // The X11 desktop goes last: it leaves its DISPLAY and session bus in this environment.
  if (wanted("sway")) runSway(seconds);
  if (wanted("gnome")) runGnome(seconds);
  if (wanted("kwin")) runKwin(seconds);
  if (wanted("x11")) runX11(seconds);
  std::printf("goals: wakes/s at most 1.1x ticks/s; CPU at most 1.5x the bare threads\n");
  std::printf("vs Asio: the helper's CPU against one Asio timer thread per rate\n");
  std::printf(
      "vs write: with pushed snapshots, the helper's CPU against a bare thread writing\n"
      "  the same line to a pipe at the same rate; goal at most 1.5x\n"
      "Asio writer: an Asio timer thread writing that line, the least a push costs on the\n"
      "  helper's dispatch; all three on one processor, each in a slot of its own\n");
  return 0;
}
