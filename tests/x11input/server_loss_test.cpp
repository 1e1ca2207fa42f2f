// A display server that goes away while the helper counts input: the counts stop, the
// helper keeps answering, and nothing spins.

#include "tests/x11input/desktop_session.h"
#include "tests/x11input/synthetic_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// An Xvfb of this test alone, so that killing it touches nobody else: on a display
// number of its choosing, or on `number` (again, after a restart).
class PrivateServer {
 public:
  PrivateServer() { start(""); }
  explicit PrivateServer(int number) { start(std::string(":").append(std::to_string(number))); }
  ~PrivateServer() { stop(); }

  const std::string& display() const { return display_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Killed, and a new server on the same display.
  void restart() {
    const std::string display = display_;
    stop();
    start(display);
  }

 private:
  void start(const std::string& wanted) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      if (wanted.empty()) {
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                 "640x480x24", static_cast<char*>(nullptr));
      } else {
        ::execlp("Xvfb", "Xvfb", wanted.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp",
                 "-screen", "0", "640x480x24", static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    ::close(ready[1]);
    // Up to the newline: Xvfb writes it separately, and dies if nobody is left to read it.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    display_.clear();
    if (c == '\n' && !number.empty()) display_ = ":" + number;
    ::close(ready[0]);
  }

  pid_t pid_ = -1;
  std::string display_;
};

// A display number far above the ones -displayfd hands out to parallel test desktops.
int unusedDisplayNumber() {
  for (int number = 700 + ::getpid() % 200;; ++number) {
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (::access(lock.c_str(), F_OK) != 0) return number;
  }
}

// Taps a key until an "input" line counts keys, for up to `seconds`; the keys of the
// lines up to then.
int tapUntilCounted(DesktopHelper& helper, SyntheticInput& input, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    if (!input.tapKey(keysym::letterA)) return 0;
    input.sync();
    auto line = helper.awaitLine(
        [](const json& l) { return hasType(l, "input") && l["keys"].get<int>() > 0; }, 0.3);
    if (line) return (*line)["keys"].get<int>();
  }
  return 0;
}

double cpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoll(field);
    if (index == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST(ServerLoss, CountsStopAndTheHelperKeepsAnsweringWithoutSpinning) {
  PrivateServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  DesktopHelper helper({"DISPLAY=" + server.display()});
  auto input = SyntheticInput::open(server.display());
  ASSERT_TRUE(input);

  helper.send(R"({"type":"setInputCounting","on":true})");
  ASSERT_TRUE(helper.roundTrip(1));
  ASSERT_TRUE(input->tapKey(keysym::letterA, 3));
  input->sync();
  ASSERT_TRUE(helper.awaitLine([](const json& l) { return hasType(l, "input"); }));

  input.reset();
  server.stop();
  const double before = cpuSeconds(helper.process().pid());
  std::vector<json> after;
  helper.awaitLine([](const json&) { return false; }, 1.5, &after);
  const double used = cpuSeconds(helper.process().pid()) - before;
  for (const json& line : after) EXPECT_FALSE(hasType(line, "input")) << line;
  // A spinning thread would burn the whole 1.5 s.
  EXPECT_LT(used, 0.5);

  ASSERT_TRUE(helper.roundTrip(2));
  helper.send(R"({"type":"setInputCounting","on":false})");
  ASSERT_TRUE(helper.roundTrip(3));
  helper.send(R"({"type":"quit"})");
  EXPECT_EQ(helper.process().waitForExit(), 0);
}

TEST(ServerLoss, CountingThatWasOnResumesOnAServerStartedAgainOnTheSameDisplay) {
  // Above the numbers -displayfd hands out, so no test desktop starting meanwhile takes
  // the display while it is down.
  PrivateServer server(unusedDisplayNumber());
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  DesktopHelper helper({"DISPLAY=" + server.display()}, {"--resync-ms=250"});
  helper.send(R"({"type":"setInputCounting","on":true})");
  ASSERT_TRUE(helper.roundTrip(1));

  server.restart();
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start again";
  auto input = SyntheticInput::open(server.display());
  ASSERT_TRUE(input);
  EXPECT_GT(tapUntilCounted(helper, *input, 10.0), 0) << "no key counted after the restart";

  // Once back, every key counts, through counting off and on again.
  helper.send(R"({"type":"setInputCounting","on":false})");
  ASSERT_TRUE(helper.roundTrip(2));
  helper.send(R"({"type":"setInputCounting","on":true})");
  ASSERT_TRUE(helper.roundTrip(3));
  ASSERT_TRUE(input->tapKey(keysym::letterA, 10));
  input->sync();
  int keys = 0;
  while (keys < 10) {
    auto line = helper.awaitLine([](const json& l) { return hasType(l, "input"); }, 2.0);
    if (!line) break;
    keys += (*line)["keys"].get<int>();
  }
  EXPECT_EQ(keys, 10);
  helper.send(R"({"type":"quit"})");
  EXPECT_EQ(helper.process().waitForExit(), 0);
}

TEST(ServerLoss, AServerThatAnswersOnlyAfterTheStartIsCountedAndListenedTo) {
  const int number = unusedDisplayNumber();
  const std::string display = std::string(":").append(std::to_string(number));
  DesktopHelper helper({"DISPLAY=" + display}, {"--resync-ms=250"});
  helper.send(R"({"type":"setInputCounting","on":true})");
  ASSERT_TRUE(helper.roundTrip(1));

  PrivateServer server(number);
  ASSERT_EQ(server.display(), display) << "Xvfb did not start";
  auto input = SyntheticInput::open(server.display());
  ASSERT_TRUE(input);
  EXPECT_GT(tapUntilCounted(helper, *input, 10.0), 0) << "no key counted on the late server";

  helper.send(R"({"type":"inputAccess","id":2})");
  auto access = helper.awaitLine([](const json& l) { return hasType(l, "inputAccess"); });
  ASSERT_TRUE(access);
  EXPECT_EQ((*access)["listen"], true);
  EXPECT_EQ((*access)["post"], true);
  helper.send(R"({"type":"quit"})");
  EXPECT_EQ(helper.process().waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
