#pragma once
// Drives one tovrin_test_client process: each command is one line, answered by one
// line once the server (and the window manager) has taken the change.

#include <sys/types.h>
#include <string>

namespace tovrin::testing {

class TestClient {
 public:
  // `program` is the test client's binary, or a copy of it under another name.
  explicit TestClient(const std::string& program = TOVRIN_TEST_CLIENT_PATH);
  ~TestClient();  // kills the client if it still runs
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  pid_t pid() const { return pid_; }
  // The answer without its newline ("ok ..." or "error ..."); "timeout" if none came.
  std::string command(const std::string& line, double timeoutSeconds = 10.0);
  // The window id of "ok ID" answered to a map command; fails the test otherwise.
  unsigned long map(const std::string& arguments);
  void kill();  // SIGKILL, and reaped

 private:
  std::string readLine(double timeoutSeconds);
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace tovrin::testing
