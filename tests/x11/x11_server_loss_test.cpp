// The helper on an X server of its own that goes away under it and comes back.

#include "tests/desktop/desktop_session.h"
#include "tests/x11/helper_lines.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// User plus system CPU seconds the process has used so far.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t serverPid(const std::string& state) {
  std::ifstream pids(state + "/desktop.pids");
  pid_t pid = -1;
  pids >> pid;  // the server is started first
  return pid;
}

class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& display) {
    if (const char* old = std::getenv("DISPLAY")) saved_ = old;
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  ~ScopedDisplay() { ::setenv("DISPLAY", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(X11ServerLoss, HelperKeepsAnsweringWithoutSpinningAndReconnects) {
  char pattern[] = "/tmp/tovrin-lost-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string state = pattern;
  // Stopped and removed however the test ends.
  struct Cleanup {
    std::string state;
    ~Cleanup() {
      stopPrivateDesktop(state);
      run("rm -rf '" + state + "'");
    }
  } cleanup{state};
  std::string display = startPrivateDesktop(state);
  ASSERT_FALSE(display.empty());

  std::optional<HelperLines> helper;
  {
    ScopedDisplay scoped(display);
    HelperOptions options;
    options.arguments = {"--resync-ms=250"};
    helper.emplace(options);
  }
  EXPECT_EQ(helper->request(R"({"type":"displays","id":1})", "displays")["displays"].size(), 2u);

  pid_t server = serverPid(state);
  ASSERT_GT(server, 0);
  ::kill(server, SIGTERM);  // a clean end removes its lock, so the display can come back
  for (int i = 0; i < 200 && ::kill(server, 0) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  json error = helper->request(R"({"type":"snapshot","id":2})", "error");
  EXPECT_EQ(error["message"], "window list unavailable");
  EXPECT_EQ(helper->request(R"({"type":"displays","id":3})", "displays")["displays"],
            json::array());

  double before = cpuSeconds(helper->process().pid());
  helper->collect(2.0);
  double used = cpuSeconds(helper->process().pid()) - before;
  EXPECT_LT(used, 0.2) << "the helper spins without a server";
  EXPECT_FALSE(helper->request(R"({"type":"ping","id":4})", "pong").empty());

  // A server on the same display again: found within a few reconnection intervals.
  std::string number = display.substr(display.find(':') + 1);
  ASSERT_TRUE(run(
      "setsid Xvfb :" + number +
      " -noreset -nolisten tcp -screen 0 1280x800x24 </dev/null >/dev/null 2>&1 & echo $! >> '" +
      state + "/desktop.pids'"));
  json displays;
  for (int i = 0; i < 40; ++i) {
    displays = helper->request(R"({"type":"displays","id":5})", "displays");
    if (!displays["displays"].empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(displays["displays"].size(), 1u) << displays.dump();
  EXPECT_EQ(displays["displays"][0]["w"], 1280);
  EXPECT_EQ(displays["displays"][0]["main"], true);
  json snapshot = helper->request(R"({"type":"snapshot","id":6})", "snapshot");
  EXPECT_TRUE(snapshot["windows"].is_array());
}

}  // namespace
}  // namespace tovrin::testing
