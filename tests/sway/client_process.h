#pragma once
// Drives one test client process (the Wayland test client, or the X11 one through
// XWayland): it says "ready PID" once connected, then answers each command line with
// one line.

#include <sys/types.h>
#include <string>
#include <vector>

namespace tovrin::testing {

class ClientProcess {
 public:
  // Starts `argv` with `environment` ("NAME=value"); throws when it does not say ready.
  ClientProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  ~ClientProcess();  // kills the client if it still runs
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  // The pid the client reported (the process that owns its windows).
  pid_t pid() const { return pid_; }
  // The answer without its newline; "timeout" if none came.
  std::string command(const std::string& line, double timeoutSeconds = 10.0);
  void kill();  // SIGKILL, and reaped

 private:
  std::string readLine(double timeoutSeconds);
  pid_t child_ = -1;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace tovrin::testing
