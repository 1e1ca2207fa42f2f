#include "bench/x11_bench_desktop.h"

#include "bench/reply_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tovrin::bench {

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

BenchDesktop::BenchDesktop() {
  char pattern[] = "/tmp/tovrin-x11-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  state_ = pattern;
  std::string command =
      "bash '" TOVRIN_SOURCE_DIR "/tests/desktop/start-desktop.sh' '" + state_ + "' >/dev/null";
  // state_ is already set here, so the destructor still runs the stop script and removes the
  // directory, while the empty display_ makes ok() false.
  if (std::system(command.c_str()) != 0) return;
  std::ifstream env(state_ + "/desktop.env");
  for (std::string line; std::getline(env, line);) {
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Splits at the first '=' only, so "A=b=c" gives name "A" and value "b=c".
    std::string name = line.substr(0, equals), value = line.substr(equals + 1);
    ::setenv(name.c_str(), value.c_str(), 1);
    if (name == "DISPLAY") display_ = value;
  }
}

BenchDesktop::~BenchDesktop() {
  if (state_.empty()) return;
  std::string command = "bash '" TOVRIN_SOURCE_DIR "/tests/desktop/stop-desktop.sh' '" + state_ +
                        "'; rm -rf '" + state_ + "'";
  std::system(command.c_str());
}

LineChild::LineChild(const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnvironment) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& extra : extraEnvironment) {
      // Both names are compared with their '=', so "DISPLAY=" drops an inherited "DISPLAY=:1" but
      // leaves "WAYLAND_DISPLAY=x" alone.
      replaced =
          replaced || entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
    }
    if (!replaced) envText.push_back(entry);
  }
  for (const std::string& extra : extraEnvironment) {
    if (extra.back() != '=') envText.push_back(extra);  // "NAME=" removes NAME
  }
  // These point into argText and envText, which must stay unchanged until execve. They are built
  // before the fork, leaving the child only system calls to make.
  std::vector<char*> args, envp;
  std::vector<std::string> argText = argv;
  for (auto& a : argText) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // dup2 leaves descriptors 0 and 1 open across execve, while the original pipe ends close there
    // through O_CLOEXEC.
    dup2(in[0], 0);
    dup2(out[1], 1);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  // While the parent held this write end, read on out_ would not report end of file after the
  // child exits.
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

LineChild::~LineChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(in_);
  close(out_);
}

void LineChild::send(const std::string& line) {
  std::string text = line + "\n";
  if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("write");
}

std::string LineChild::readLine(double timeoutSeconds) {
  double deadline = nowSeconds() + timeoutSeconds;
  for (;;) {
    if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    double left = deadline - nowSeconds();
    if (left <= 0) return {};
    pollfd fd{out_, POLLIN, 0};
    // The added millisecond keeps a remainder such as 0.4 ms from becoming a zero timeout and a
    // busy loop. A timeout or interruption goes back to the deadline check.
    if (poll(&fd, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char chunk[65536];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return {};
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string LineChild::readUntil(const std::string& prefix, double timeoutSeconds) {
  double deadline = nowSeconds() + timeoutSeconds;
  for (;;) {
    // Passes on only the time left, so skipped lines don't extend the deadline.
    std::string line = readLine(deadline - nowSeconds());
    if (line.empty()) return {};
    if (line.rfind(prefix, 0) == 0) return line;
  }
}

std::string LineChild::readReply(std::string_view type, std::int64_t id, double timeoutSeconds) {
  double deadline = nowSeconds() + timeoutSeconds;
  for (;;) {
    std::string line = readLine(deadline - nowSeconds());
    if (line.empty() || isReplyTo(line, type, id)) return line;
  }
}

// Carries on from `mapped`: with 10 mapped and a count of 100 it sends w10 to w99, awaiting each
// answer.
void mapWindows(LineChild& client, int& mapped, int count) {
  for (; mapped < count; ++mapped) {
    int x = (mapped * 37) % 3400, y = (mapped * 53) % 800;
    client.send("map w" + std::to_string(mapped) + " " + std::to_string(x) + " " +
                std::to_string(y) + " 300 200");
    std::string answer = client.readLine(20.0);
    if (answer.rfind("ok", 0) != 0) throw std::runtime_error("map failed: " + answer);
  }
}

double cpuShare(pid_t pid, double seconds) {
  double before = cpuSeconds(pid), start = nowSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  // Divides by the time measured, since the sleep can overrun.
  return (cpuSeconds(pid) - before) / (nowSeconds() - start);
}

double cpuSeconds(pid_t pid) {
  // Each thread's time on the CPU in nanoseconds, exact rather than sampled at clock ticks.
  double total = 0;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double onCpu = 0;
    if (schedstat >> onCpu) total += onCpu / 1e9;
  }
  return total;
}

long statusKiB(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string name = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    // For "VmRSS:   5120 kB", stol skips the blanks and stops at the unit, giving 5120.
    if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
  }
  return -1;
}

long privateKiB(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  long total = 0;
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) {
      total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

}  // namespace tovrin::bench
