/*
 * Runs scripts that start, restart and stop the Shell, and drives test windows over a pair of
 * pipes. SetUp picks a state folder, runs the start script and loads the variables from shell.env
 * into this process; windows spawned later copy that environment, so they must come after it. The
 * folder's path is shared: SetUp writes it, and the restart, the stop and testShellState() read
 * it. A TestWindow sends its child one command a line and takes the answers through readLine(),
 * which keeps unfinished input between calls.
 */
#include "tests/gnome/gnome_shell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <vector>

extern char** environ;

namespace tovrin::testing {
namespace {

std::string& state() {
  static std::string path;
  return path;
}

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Each line is split at its first equals sign, so A=unix:path=/x sets A to unix:path=/x. Lines
// without one are skipped, and variables already set are replaced.
void loadEnvironment(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      ::setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
    }
  }
  ::unsetenv("DISPLAY");
}

class ShellEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process id keeps test programs running at the same time in separate folders.
    state() = "/tmp/tovrin-gnome-test-" + std::to_string(::getpid());
    const std::string command = std::string("bash '") + TOVRIN_GNOME_SCRIPTS +
                                "/start-gnome-shell.sh' '" + state() + "' '" + TOVRIN_HELPER_PATH +
                                "' '" + TOVRIN_SOURCE_DIR + "'";
    ASSERT_TRUE(run(command)) << "the test Shell did not start";
    loadEnvironment(state() + "/shell.env");
  }
  void TearDown() override {
    run(std::string("bash '") + TOVRIN_GNOME_SCRIPTS + "/stop-gnome-shell.sh' '" + state() + "'");
  }
};

}  // namespace

void useTestShell() {
  ::testing::AddGlobalTestEnvironment(new ShellEnvironment);
}

bool restartTestShell() {
  // shell.env is not loaded again, so the new Shell has to be reachable through the variables from
  // the first start.
  return run(std::string("bash '") + TOVRIN_GNOME_SCRIPTS + "/start-gnome-shell.sh' --restart '" +
             state() + "'");
}

const std::string& testShellState() {
  return state();
}

TestWindow::TestWindow(const std::string& title, const std::string& appId) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's ends out of every child. The copies dup2 makes at 0 and 1 do
  // not carry the flag, so the child keeps those.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string script = std::string(TOVRIN_GNOME_SCRIPTS) + "/test-window.js";
  std::vector<std::string> environment{"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    if (!text.starts_with("GDK_BACKEND=") && !text.starts_with("DISPLAY=")) {
      environment.emplace_back(text);
    }
  }
  std::vector<char*> envp;
  // The pointers lead into the strings, so they are taken only once the vector has stopped
  // growing.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "gjs";
  std::vector<char*> argv{program.data(), const_cast<char*>(script.c_str()),
                          const_cast<char*>(title.c_str()), const_cast<char*>(appId.c_str()),
                          nullptr};
  // With pid_ at -1 the destructor and quit() have no process to signal or wait for.
  if (posix_spawnp(&pid_, "gjs", &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  in_ = in[1];
  out_ = out[0];
  EXPECT_EQ(readLine(20.0), "ready") << "the test window did not map";
}

TestWindow::~TestWindow() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
}

// Failures come back as the words "timeout" and "eof" in place of a line, which the callers treat
// as any wrong answer.
std::string TestWindow::readLine(double timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(timeoutSeconds));
  for (;;) {
    if (std::size_t newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    // Worked out anew each round, so output arriving in pieces does not stretch the total wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return "timeout";
    pollfd descriptor{out_, POLLIN, 0};
    if (::poll(&descriptor, 1, static_cast<int>(left)) <= 0) continue;
    char bytes[256];
    ssize_t n = ::read(out_, bytes, sizeof bytes);
    if (n <= 0) return "eof";
    buffered_.append(bytes, static_cast<std::size_t>(n));
  }
}

bool TestWindow::command(const std::string& line, double timeoutSeconds) {
  const std::string text = line + "\n";
  if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
  for (;;) {
    std::string answer = readLine(timeoutSeconds);
    if (answer == "ok") return true;
    if (answer != "ready") return false;  // mapped again after a minimize
  }
}

void TestWindow::quit() {
  if (pid_ <= 0) return;
  (void)!::write(in_, "quit\n", 5);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace tovrin::testing
