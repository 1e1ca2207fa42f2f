#pragma once
// The test Shell for a test program: one private headless GNOME Shell on Wayland with
// two virtual monitors and the Tovrin extension, started before the first test and
// stopped after the last. Its environment is set in this process, so the helpers and
// test windows started here talk to it. Test windows are GTK windows run by gjs.

#include <sys/types.h>

#include <string>

namespace tovrin::testing {

// Registers the gtest environment that brings the Shell up and down.
void useTestShell();
// Stops the Shell and starts a new one on the same buses; false when it did not come up.
bool restartTestShell();
// The state folder of the test Shell (its XDG_DATA_HOME etc. lie inside).
const std::string& testShellState();

// One GTK window in a gjs process of its own, driven over its standard input.
class TestWindow {
 public:
  explicit TestWindow(const std::string& title, const std::string& appId = "com.tovrin.TestWindow");
  ~TestWindow();  // kills the process if it still runs
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  pid_t pid() const { return pid_; }
  // "fullscreen", "unfullscreen", "minimize", "present"; true once the window took it.
  bool command(const std::string& line, double timeoutSeconds = 10.0);
  // Asks it to quit and waits for its exit.
  void quit();

 private:
  std::string readLine(double timeoutSeconds);
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace tovrin::testing
