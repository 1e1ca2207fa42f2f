#pragma once
// Drives one tovrin_test_client process: each command is one line, answered by one
// line once the server (and the window manager) has taken the change.

#include "tests/support/line_client.h"

#include <sys/types.h>
#include <string>

namespace tovrin::testing {

class TestClient {
 public:
  // `program` is the test client's binary, or a copy of it under another name.
  explicit TestClient(const std::string& program = TOVRIN_TEST_CLIENT_PATH);
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  pid_t pid() const { return client_.child(); }
  // The answer without its newline ("ok ..." or "error ..."); "timeout" if none came.
  std::string command(const std::string& line, double timeoutSeconds = 10.0) {
    return client_.command(line, timeoutSeconds);
  }
  // The window id of "ok ID" answered to a map command; fails the test otherwise.
  unsigned long map(const std::string& arguments);
  void kill() { client_.kill(); }  // SIGKILL, and reaped

 private:
  LineClient client_;
};

}  // namespace tovrin::testing
