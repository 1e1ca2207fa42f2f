// The README's run command on a shell without a display: it brings up a desktop of its
// own, finishes its scripted conversation with the helper and leaves no process behind.
// This test is the subreaper of everything the command starts, so whatever outlives it
// becomes a child of this process and is found.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Children of this process, reaping those that have already exited.
std::vector<pid_t> livingChildren() {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  while (dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    if (std::atoi(stat.c_str() + close + 4) == ::getpid()) children.push_back(pid);
  }
  ::closedir(proc);
  return children;
}

std::string commandOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (char& c : text) c = c == '\0' ? ' ' : c;
  return text;
}

TEST(HeadlessRun, FinishesItsConversationAndLeavesNoProcessBehind) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  const pid_t run = ::fork();
  if (run == 0) {
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, 0);
    // A fresh shell on a machine without a desktop.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
      ::unsetenv(name);
    }
    ::setenv("TOVRIN_BUILD_DIR", TOVRIN_BUILD_DIR, 1);
    if (::chdir(TOVRIN_SOURCE_DIR) != 0) ::_exit(126);
    ::execlp("bash", "bash", "scripts/run.sh", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);

  std::string text;
  const auto deadline = Clock::now() + std::chrono::seconds(90);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{output[0], POLLIN, 0};
    if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(output[0]);
  int status = -1;
  pid_t done = 0;
  for (int attempt = 0; attempt < 500 && done == 0; ++attempt) {
    done = ::waitpid(run, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    ::kill(run, SIGKILL);
    ::waitpid(run, &status, 0);
    ADD_FAILURE() << "the run command did not finish";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;

  for (const char* step : {R"(< {"type":"pong","id":1})", R"(< {"type":"displays","id":2)",
                           R"(< {"type":"snapshot","id":3)", R"(< {"type":"input")",
                           R"(< {"type":"inputAccess","id":5,"listen":true,"post":true)",
                           R"(< {"type":"diag","id":6)", "# the helper has quit"}) {
    EXPECT_NE(text.find(step), std::string::npos) << "missing " << step << " in:\n" << text;
  }

  // The helper's standard error reaches the terminal: a sanitizer report from it shows here.
  for (const char* report : {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer",
                             "runtime error:", "ERROR: LeakSanitizer"}) {
    EXPECT_EQ(text.find(report), std::string::npos) << text;
  }

  // Processes being stopped may take a moment to go.
  std::vector<pid_t> left = livingChildren();
  for (int attempt = 0; attempt < 100 && !left.empty(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = livingChildren();
  }
  for (pid_t pid : left) {
    ADD_FAILURE() << "left behind: " << pid << " " << commandOf(pid);
    ::kill(pid, SIGKILL);
  }
}

}  // namespace
