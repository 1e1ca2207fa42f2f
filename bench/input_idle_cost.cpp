// What input counting costs the helper on an X11 desktop, in CPU time read from
// /proc (the sum of every thread's run time, in nanoseconds), over a fixed spell:
//
//   baseline      counting off
//   idle 30/s     counting on, both rates 30 per second, nobody typing
//   idle 120/s    counting on, both rates 120 per second, nobody typing
//   typing 30/s   counting on at 30 per second, 10 keys a second made up through XTEST
//
// Each is printed as a share of one core, with its ratio to the baseline; the typing
// spell also as the extra time per key over the idle spell at the same rate. The floor
// is what merely waking up that often costs on this machine: a bare thread sleeping to
// absolute deadlines at the same rate, measured in the same run (on a virtual machine
// a wake-up alone can cost tens of microseconds). Without DISPLAY a private test
// desktop is started for the run and stopped after it.
//
//   input_idle_cost [seconds per spell, default 60]

#include "tests/x11input/synthetic_input.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <time.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds the process's threads have run, from each /proc/PID/task/TID/schedstat.
double cpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = ::opendir(tasks.c_str());
  if (directory == nullptr) return 0;
  double total = 0;
  while (dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double nanoseconds = 0;
    if (stat >> nanoseconds) total += nanoseconds / 1e9;
  }
  ::closedir(directory);
  return total;
}

class Helper {
 public:
  explicit Helper(const std::vector<std::string>& arguments) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      std::vector<std::string> text{TOVRIN_HELPER_PATH};
      text.insert(text.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (auto& a : text) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
    // Drain its output so it never blocks on a full pipe; count the input lines.
    reader_ = std::thread([this] {
      std::string held;
      char buffer[4096];
      for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;) {
        held.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = held.find('\n')) != std::string::npos;
             held.erase(0, end + 1)) {
          if (held.compare(0, 15, R"({"type":"input")") == 0) ++inputLines;
        }
      }
    });
  }
  ~Helper() {
    send(R"({"type":"quit"})");
    ::close(in_);
    ::waitpid(pid_, nullptr, 0);
    reader_.join();
    ::close(out_);
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(in_, text.data(), text.size());
  }
  pid_t pid() const { return pid_; }

  std::atomic<long> inputLines{0};

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::thread reader_;
};

struct Spell {
  const char* name;
  std::vector<std::string> arguments;
  bool counting;
  bool typing;
};

struct Figures {
  double cpu = 0;  // seconds of CPU over the spell
  long keys = 0;
  long lines = 0;
};

Figures run(const Spell& spell, double seconds, const std::string& display) {
  Helper helper(spell.arguments);
  // Past the start-up work before the clock starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (spell.counting) helper.send(R"({"type":"setInputCounting","on":true})");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto input = tovrin::testing::SyntheticInput::open(display);
  Figures figures;
  const double before = cpuSeconds(helper.pid());
  const long linesBefore = helper.inputLines;
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto next = start;
  while (Clock::now() < end) {
    if (spell.typing && input) {
      input->tapKey(tovrin::testing::keysym::letterA);
      input->sync();
      ++figures.keys;
    }
    next += std::chrono::milliseconds(100);
    std::this_thread::sleep_until(std::min(next, end));
  }
  figures.cpu = cpuSeconds(helper.pid()) - before;
  figures.lines = helper.inputLines - linesBefore;
  return figures;
}

// CPU seconds a thread spends doing nothing but waking `hz` times a second.
double wakeFloor(int hz, double seconds) {
  double cpu = 0;
  std::thread([&] {
    auto own = [] {
      std::ifstream stat("/proc/thread-self/schedstat");
      double nanoseconds = 0;
      stat >> nanoseconds;
      return nanoseconds / 1e9;
    };
    const double before = own();
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long step = 1'000'000'000L / hz;
    for (long i = 0; i < static_cast<long>(seconds * hz); ++i) {
      deadline.tv_nsec += step;
      if (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_nsec -= 1'000'000'000L;
        ++deadline.tv_sec;
      }
      ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
    cpu = own() - before;
  }).join();
  return cpu;
}

std::string startDesktop(const std::string& state) {
  const std::string command =
      "bash '" TOVRIN_SOURCE_DIR "/tests/desktop/start-desktop.sh' '" + state + "' >/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream env(state + "/desktop.env");
  for (std::string line; std::getline(env, line);) {
    if (line.starts_with("DISPLAY=")) return line.substr(8);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: input_idle_cost [seconds per spell]\n");
    return 2;
  }
  std::string state;
  const char* given = std::getenv("DISPLAY");
  std::string display = given != nullptr ? given : "";
  if (display.empty()) {
    char pattern[] = "/tmp/tovrin-bench-desktop-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    state = pattern;
    display = startDesktop(state);
    if (display.empty()) {
      std::fprintf(stderr, "input_idle_cost: the test desktop did not start\n");
      return 1;
    }
    ::setenv("DISPLAY", display.c_str(), 1);
  }

  const std::vector<Spell> spells = {
      {"baseline (counting off)", {}, false, false},
      {"idle, 30 per second", {"--input-hz=30", "--input-idle-hz=30"}, true, false},
      {"idle, 120 per second", {"--input-hz=120", "--input-idle-hz=120"}, true, false},
      {"typing 10 keys/s, 30 per second", {"--input-hz=30", "--input-idle-hz=30"}, true, true},
  };
  std::printf("helper CPU over %.0f s per spell on %s\n", seconds, display.c_str());
  std::vector<Figures> results;
  for (const Spell& spell : spells) {
    results.push_back(run(spell, seconds, display));
    const Figures& f = results.back();
    const double share = 100.0 * f.cpu / seconds;
    const double baseline = results.front().cpu;
    std::printf("  %-34s %8.4f %% of one core  (%.3f s", spell.name, share, f.cpu);
    if (results.size() > 1 && baseline > 0) std::printf(", %.1fx baseline", f.cpu / baseline);
    std::printf(", %ld input lines", f.lines);
    if (f.keys > 0) std::printf(", %ld keys", f.keys);
    std::printf(")\n");
  }
  const double floor30 = wakeFloor(30, seconds);
  const double floor120 = wakeFloor(120, seconds);
  std::printf("  %-34s %8.4f %% of one core  (helper idle 30/s: %.1fx)\n",
              "floor: bare wake 30 per second", 100.0 * floor30 / seconds,
              floor30 > 0 ? results[1].cpu / floor30 : 0.0);
  std::printf("  %-34s %8.4f %% of one core  (helper idle 120/s: %.1fx)\n",
              "floor: bare wake 120 per second", 100.0 * floor120 / seconds,
              floor120 > 0 ? results[2].cpu / floor120 : 0.0);
  const Figures& idle = results[1];
  const Figures& typing = results[3];
  if (typing.keys > 0) {
    std::printf("  extra per key while typing (over idle at 30/s): %.1f us\n",
                1e6 * (typing.cpu - idle.cpu) / static_cast<double>(typing.keys));
  }
  std::printf("  goals: idle 30/s under 0.2 %%, idle 120/s under 0.5 %%\n");

  if (!state.empty()) {
    const std::string stop =
        "bash '" TOVRIN_SOURCE_DIR "/tests/desktop/stop-desktop.sh' '" + state + "' >/dev/null";
    (void)std::system(stop.c_str());
    std::filesystem::remove_all(state);  // with the desktop's logs
  }
  return 0;
}
