#pragma once
// Drives one test client process (the Wayland test client, or the X11 one through
// XWayland): it says "ready PID" once connected, then answers each command line with
// one line.

#include "tests/support/line_client.h"

#include <sys/types.h>
#include <string>
#include <vector>

namespace tovrin::testing {

class ClientProcess {
 public:
  // Starts `argv` with `environment` ("NAME=value"); throws when it does not say ready.
  ClientProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  // The pid the client reported (the process that owns its windows).
  pid_t pid() const { return pid_; }
  // The answer without its newline; "timeout" if none came.
  std::string command(const std::string& line, double timeoutSeconds = 10.0) {
    return client_.command(line, timeoutSeconds);
  }
  void kill() { client_.kill(); }  // SIGKILL, and reaped

 private:
  LineClient client_;
  pid_t pid_ = -1;
};

}  // namespace tovrin::testing
