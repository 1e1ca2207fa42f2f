// The helper on an X server of its own that goes away under it and comes back. A bare
// server: the shared test desktop must not go away.

#include "tests/desktop/test_client_process.h"
#include "tests/support/eventually.h"
#include "tests/support/helper_lines.h"
#include "tests/support/helper_queries.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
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

// A bare X server on display `number`, its output thrown away; -1 when it did not come up.
pid_t startServer(int number, const char* size) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string display = ":";  // appended, not "a" + b: GCC 12 warns falsely on that
    display += std::to_string(number);
    execlp("Xvfb", "Xvfb", display.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", size,
           static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string socket = "/tmp/.X11-unix/X";
  socket += std::to_string(number);
  bool ended = false;
  eventually(
      [&] {
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        return ended || access(socket.c_str(), F_OK) == 0;
      },
      5.0, 0.01);
  return ended ? -1 : pid;
}

void stopServer(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGCONT);  // a stopped server would keep the SIGTERM pending
  ::kill(pid, SIGTERM);  // a clean end removes its lock and socket
  waitpid(pid, nullptr, 0);
}

// A display number far above the ones -displayfd hands out to parallel test desktops,
// so none of them takes it while its server is away.
int freeDisplayNumber() {
  for (int number = 400 + ::getpid() % 300;; ++number) {
    std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (access(lock.c_str(), F_OK) != 0) return number;
  }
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
  int number = freeDisplayNumber();
  pid_t server = startServer(number, "1280x800x24");
  ASSERT_GT(server, 0);
  struct Stop {
    pid_t* server;
    ~Stop() { stopServer(*server); }
  } stop{&server};

  std::optional<HelperLines> helper;
  {
    ScopedDisplay scoped(":" + std::to_string(number));
    HelperOptions options;
    options.arguments = {"--resync-ms=250"};
    helper.emplace(options);
  }
  json displays = helper->request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 1u) << displays.dump();
  EXPECT_EQ(displays["displays"][0]["w"], 1280);

  stopServer(server);
  server = -1;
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
  server = startServer(number, "1024x768x24");
  ASSERT_GT(server, 0);
  eventually(
      [&] {
        displays = helper->request(R"({"type":"displays","id":5})", "displays");
        return !displays["displays"].empty();
      },
      4.0, 0.1);
  ASSERT_EQ(displays["displays"].size(), 1u) << displays.dump();
  EXPECT_EQ(displays["displays"][0]["w"], 1024);
  EXPECT_EQ(displays["displays"][0]["main"], true);
  json snapshot = helper->request(R"({"type":"snapshot","id":6})", "snapshot");
  EXPECT_TRUE(snapshot["windows"].is_array());
  helper.reset();
}

// A server that is stopped (not gone) under the helper, with one client window on it.
class StoppedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    number_ = freeDisplayNumber();
    server_ = startServer(number_, "800x600x24");
    ASSERT_GT(server_, 0);
    ScopedDisplay scoped(":" + std::to_string(number_));
    client_.emplace();
    client_->map("a 10 10 200 100");
    HelperOptions options;
    options.arguments = {"--resync-ms=250"};
    options.parent = HelperParent::killable;
    helper_.emplace(options);
    json snapshot = helper_->request(R"({"type":"snapshot","id":1})", "snapshot");
    ASSERT_EQ(windowsOf(snapshot, client_->pid()).size(), 1u) << snapshot.dump();
    ASSERT_EQ(::kill(server_, SIGSTOP), 0);
  }
  void TearDown() override {
    helper_.reset();
    client_.reset();
    stopServer(server_);
  }

  // Seconds the helper took to answer a ping.
  double timedPing(int id) {
    auto start = std::chrono::steady_clock::now();
    json pong =
        helper_->request(R"({"type":"ping","id":)" + std::to_string(id) + "}", "pong", 10.0);
    EXPECT_FALSE(pong.empty()) << "no pong " << id;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  int number_ = -1;
  pid_t server_ = -1;
  std::optional<TestClient> client_;
  std::optional<HelperLines> helper_;
};

TEST_F(StoppedServer, PingsAreAnsweredMeanwhileAndTheWindowsComeBackWhenItContinues) {
  // Half a minute of the resynchronisation timer and the fullscreen check's ticks.
  for (int id = 10; id < 60; ++id) {
    const double seconds = timedPing(id);
    ASSERT_LT(seconds, 1.5) << "ping " << id << " waited on the stopped server";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(::kill(server_, SIGCONT), 0);
  // Until the helper is back on the server the answer is "window list unavailable".
  json snapshot = snapshotUntil(
      *helper_, [&](const json& s) { return windowsOf(s, client_->pid()).size() == 1; }, 10.0);
  EXPECT_EQ(windowsOf(snapshot, client_->pid()).size(), 1u) << snapshot.dump();
}

TEST_F(StoppedServer, TheHelperEndsWithItsParentMeanwhile) {
  // Long enough for the fullscreen check to have asked the server something.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  helper_->process().killParent();
  EXPECT_TRUE(helper_->process().expectEndOfOutput(5.0));
  EXPECT_EQ(helper_->process().waitForExit(), 0);
}

// A display on a TCP port that takes connections and never answers, like a server that
// stopped or a host that went quiet; -1 for the display number when no port was free.
class SilentDisplay {
 public:
  SilentDisplay() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int number = 500 + ::getpid() % 300; listener_ >= 0 && number < 900; ++number) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(listener_, 64) == 0) {
        number_ = number;
        break;
      }
    }
  }
  ~SilentDisplay() {
    if (listener_ >= 0) ::close(listener_);
  }
  std::string display() const { return "127.0.0.1:" + std::to_string(number_); }
  int number() const { return number_; }

 private:
  int listener_ = -1;
  int number_ = -1;
};

TEST(X11ServerSilent, AServerThatNeverAnswersHoldsUpNoAnswer) {
  SilentDisplay silent;
  ASSERT_GE(silent.number(), 0) << "no free port";
  HelperOptions options;
  options.arguments = {"--resync-ms=250"};
  options.environment = {"DISPLAY=" + silent.display()};
  HelperLines helper(options);
  auto timed = [&](const std::string& command, const std::string& type) {
    auto start = std::chrono::steady_clock::now();
    json answer = helper.request(command, type, 10.0);
    EXPECT_FALSE(answer.empty()) << command;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The start gives the display one bound to answer.
  EXPECT_LT(timed(R"({"type":"ping","id":1})", "pong"), 3.0);
  for (int id = 2; id < 20; ++id) {
    EXPECT_LT(timed(R"({"type":"ping","id":)" + std::to_string(id) + "}", "pong"), 1.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(timed(R"({"type":"snapshot","id":30})", "error"), 1.5);
  EXPECT_LT(timed(R"({"type":"inputAccess","id":31})", "inputAccess"), 3.0);
  EXPECT_LT(timed(R"({"type":"diag","id":32})", "diag"), 3.0);
  helper.process().write(R"({"type":"setInputCounting","on":true})"
                         "\n");
  EXPECT_LT(timed(R"({"type":"ping","id":33})", "pong"), 3.0);
  helper.process().write(R"({"type":"quit"})"
                         "\n");
  EXPECT_EQ(helper.process().waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
