// A process's start time read from /proc against real processes: the pid-reuse guard of
// every application cache on Linux.

#include "helper/platform/shared/linux/process_environment.h"
#include "helper/platform/shared/linux/process_lifetimes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>

namespace tovrin::testing {
namespace {

// Clock ticks since boot, as the kernel counts a process's start.
double ticksSinceBoot() {
  double uptime = 0;
  std::ifstream("/proc/uptime") >> uptime;
  return uptime * static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string commOf(pid_t pid) {
  std::string comm;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm);
  return comm;
}

// A child that names itself `name` and waits to be killed.
pid_t startChild(const char* name) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_NAME, name);
    for (;;) ::pause();
  }
  return pid;
}

TEST(ProcessStartTime, IsTheStartOfTheProcessWhateverItsNameHolds) {
  // A command name may hold spaces and parentheses; the fields are counted after the
  // last one.
  for (const char* name : {"plain", "a) 1 2 (b", ") ) ) )", "x y z w v u t"}) {
    SCOPED_TRACE(name);
    const double before = ticksSinceBoot();
    pid_t child = startChild(name);
    ASSERT_GT(child, 0);
    for (int i = 0; i < 500 && commOf(child) != name; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(commOf(child), name);
    std::optional<std::uint64_t> start = platform::processStartTime(child);
    ASSERT_TRUE(start.has_value());
    EXPECT_NEAR(static_cast<double>(*start), before, 100.0);  // within a second
    EXPECT_EQ(platform::processStartTime(child), start);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

TEST(ProcessStartTime, IsNoneForAnExitedProcessReapedOrNotAndForNoProcess) {
  pid_t child = startChild("zombie");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(platform::processStartTime(child).has_value());
  ::kill(child, SIGKILL);
  siginfo_t info{};
  // Waits for the exit but leaves the child unreaped: a zombie has exited.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(platform::processStartTime(child).has_value());
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(platform::processStartTime(child).has_value());
  for (pid_t none : {0, -1, -100}) EXPECT_FALSE(platform::processStartTime(none).has_value());
}

// Held or not (a capacity of one holds the first child only), each answer is the one
// /proc gives, and a process that exited is seen to have gone at once.
TEST(ProcessLifetimes, AnswerAsProcWhileAProcessRunsAndNothingOnceItExited) {
  platform::ProcessLifetimes lifetimes(1);
  pid_t first = startChild("first"), second = startChild("second");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(lifetimes.startTime(first), platform::processStartTime(first));
    EXPECT_EQ(lifetimes.startTime(second), platform::processStartTime(second));
    EXPECT_TRUE(lifetimes.startTime(first).has_value());
  }
  EXPECT_EQ(lifetimes.held(), 1u);
  for (pid_t child : {first, second}) {
    ::kill(child, SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(lifetimes.startTime(child).has_value());  // a zombie
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(lifetimes.startTime(child).has_value());
  }
  EXPECT_EQ(lifetimes.held(), 0u);
  EXPECT_FALSE(lifetimes.startTime(0).has_value());
}

// What a backend keeps per process must not outlive the processes, even those never
// asked about again, nor lose what belongs to one still running.
TEST(ExitedProcessSweep, ErasesTheGoneAndThoseUnderAReusedPidOnceTheMapHasGrown) {
  struct Known {
    std::uint64_t startTime;
  };
  platform::ProcessLifetimes lifetimes;
  platform::ExitedProcessSweep sweep(3);
  std::unordered_map<pid_t, Known> known;
  pid_t running = startChild("running"), exited = startChild("exited");
  ASSERT_GT(running, 0);
  ASSERT_GT(exited, 0);
  const std::uint64_t runningStart = *platform::processStartTime(running);
  known[running] = {runningStart};
  known[exited] = {*platform::processStartTime(exited)};
  ::kill(exited, SIGKILL);
  ::waitpid(exited, nullptr, 0);

  sweep.beforeAdding(known, lifetimes);
  EXPECT_EQ(known.size(), 2u);  // too few to be worth a sweep
  const pid_t self = ::getpid();
  known[self] = {*platform::processStartTime(self) + 1};  // an earlier process under this pid
  sweep.beforeAdding(known, lifetimes);
  ASSERT_EQ(known.size(), 1u);
  EXPECT_EQ(known.at(running).startTime, runningStart);
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
}

}  // namespace
}  // namespace tovrin::testing
