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

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// An Xvfb of this test alone, so that killing it touches nobody else.
class PrivateServer {
 public:
  PrivateServer() {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "640x480x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    // Up to the newline: Xvfb writes it separately, and dies if nobody is left to read it.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    if (c == '\n' && !number.empty()) display_ = ":" + number;
    ::close(ready[0]);
  }
  ~PrivateServer() { stop(); }

  const std::string& display() const { return display_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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

}  // namespace
}  // namespace tovrin::testing
