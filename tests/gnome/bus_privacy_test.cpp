// What the extension tells the helper stays between the two: a monitor of the session
// bus sees none of it during a session, and a process other than the registered helper
// that connects to the extension's private socket is refused.

#include "helper/platform/linux/session_bus.h"
#include "tests/gnome/gnome_shell.h"
#include "tests/gnome/remote_input.h"
#include "tests/support/helper_lines.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tovrin::testing {
namespace {

using nlohmann::json;

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// dbus-monitor on the test's session bus, writing everything it sees to a file.
class BusMonitor {
 public:
  explicit BusMonitor(std::string file) : file_(std::move(file)) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string program = "dbus-monitor", session = "--session";
    std::vector<char*> argv{program.data(), session.data(), nullptr};
    if (posix_spawnp(&pid_, "dbus-monitor", &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~BusMonitor() { stop(); }

  // Whether it monitors: it says so with the signals of its own name.
  bool watching(double timeoutSeconds = 10.0) const {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      if (readAll(file_).find("member=NameLost") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Everything it saw, once it has stopped.
  std::string stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return readAll(file_);
  }

 private:
  std::string file_;
  pid_t pid_ = -1;
};

TEST(GnomeBusPrivacy, NoneOfTheExtensionsSignalsCrossTheSessionBus) {
  BusMonitor monitor(testShellState() + "/monitor.log");
  ASSERT_TRUE(monitor.watching()) << "dbus-monitor did not start";
  {
    TestWindow window("private");
    HelperLines helper;
    helper.process().write(R"({"type":"setInputCounting","on":true})"
                           "\n");
    ASSERT_TRUE(helper.waitForDesktop());
    RemoteInput input;
    ASSERT_TRUE(input.ready());
    for (int i = 0; i < 2; ++i) input.tap(keyA);
    input.settle();
    EXPECT_FALSE(
        helper.waitFor([](const json& line) { return field(line, "type") == "input"; }, 10.0)
            .is_null());
    ASSERT_TRUE(window.command("minimize"));
    auto shows = [&](const json& snapshot) {
      for (const json& shown : snapshot["windows"]) {
        if (shown["pid"] == window.pid()) return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int id = 0;
    while (shows(helper.request(R"({"type":"snapshot","id":)" + std::to_string(++id) + "}",
                                "snapshot")) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the minimized window stayed listed";
  }
  const std::string seen = monitor.stop();
  // The helper did find the extension on this bus...
  EXPECT_NE(seen.find("destination=com.tovrin.desktop.Shell"), std::string::npos);
  // ...and none of what the extension tells it went over it.
  for (const char* member : {"Changed", "Pending", "Input", "Flags"}) {
    EXPECT_EQ(seen.find(std::string("interface=com.tovrin.desktop.Shell; member=") + member),
              std::string::npos)
        << member;
  }
}

// The extension's private sockets, in a folder only the user may enter.
std::vector<std::string> privateSockets() {
  std::vector<std::string> sockets;
  const std::filesystem::path folder =
      std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "tovrin-shell";
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return sockets;
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_socket()) sockets.push_back(entry.path());
  }
  return sockets;
}

TEST(GnomeBusPrivacy, AnotherProcessIsRefusedAtThePrivateSocket) {
  {
    HelperLines helper;  // the registered helper is served there
    ASSERT_TRUE(helper.waitForDesktop());
  }
  const std::vector<std::string> sockets = privateSockets();
  ASSERT_FALSE(sockets.empty());
  for (const std::string& socket : sockets) {
    sd_bus* bus = platform::openPeerBusBy("unix:path=" + socket,
                                          platform::BusClock::now() + std::chrono::seconds(3));
    if (bus == nullptr) continue;  // turned away before it could ask
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    sd_bus_message* call = nullptr;
    ASSERT_GE(sd_bus_message_new_method_call(bus, &call, nullptr, "/com/tovrin/desktop/Shell",
                                             "com.tovrin.desktop.Shell", "Subscribe"),
              0);
    EXPECT_LT(sd_bus_call(bus, call, 3'000'000, &error, &reply), 0) << socket;
    sd_bus_message_unref(call);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_close_unref(bus);
  }
}

}  // namespace
}  // namespace tovrin::testing
