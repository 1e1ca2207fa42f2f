/*
 * Loads NAME=value lines from a desktop's env file into the process, and when that yields no
 * DISPLAY, has shell scripts bring up a desktop in a new temporary directory. The gtest
 * environment keeps that directory's path only if it made one, so teardown leaves a desktop found
 * through TOVRIN_DESKTOP_ENV running.
 */
#include "tests/desktop/desktop_session.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>

namespace tovrin::testing {
namespace {

// With `displayOut` set, the process environment is untouched and only DISPLAY is handed back. The
// result tells whether a DISPLAY line was seen, even one with an empty value.
bool loadEnvironment(const std::string& path, std::string* displayOut = nullptr) {
  std::ifstream file(path);
  if (!file) return false;
  bool display = false;
  for (std::string line; std::getline(file, line);) {
    // Only the first '=' separates, so `A=b=c` gives the value `b=c`.
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    if (displayOut != nullptr) {
      if (name == "DISPLAY") *displayOut = value;
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    display = display || name == "DISPLAY";
  }
  return display;
}

class DesktopEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (loadEnvironment(TOVRIN_DESKTOP_ENV)) return;
    char pattern[] = "/tmp/tovrin-desktop-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    // Stored before the start, so TearDown also removes the directory when the start fails.
    own_ = made;
    std::string display = startPrivateDesktop(own_);
    ASSERT_FALSE(display.empty()) << "no test desktop could be started";
    ASSERT_TRUE(loadEnvironment(own_ + "/desktop.env"));
  }
  void TearDown() override {
    if (own_.empty()) return;
    stopPrivateDesktop(own_);
    run("rm -rf '" + own_ + "'");
  }

 private:
  std::string own_;
};

}  // namespace

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

std::string startPrivateDesktop(const std::string& stateDirectory) {
  std::string script = std::string(TOVRIN_DESKTOP_SCRIPTS) + "/start-desktop.sh";
  if (!run("bash '" + script + "' '" + stateDirectory + "' >/dev/null")) return {};
  std::string display;
  loadEnvironment(stateDirectory + "/desktop.env", &display);
  return display;
}

void stopPrivateDesktop(const std::string& stateDirectory) {
  std::string script = std::string(TOVRIN_DESKTOP_SCRIPTS) + "/stop-desktop.sh";
  run("bash '" + script + "' '" + stateDirectory + "' >/dev/null 2>&1");
}

// gtest takes ownership of the environment and deletes it.
void useTestDesktop() {
  ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);
}

}  // namespace tovrin::testing
