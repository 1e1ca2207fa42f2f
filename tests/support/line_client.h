#pragma once
// A child process spoken to one line at a time, the way the test clients are driven:
// each command is one line on its standard input, answered by one line on its
// standard output.

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::testing {

class LineClient {
 public:
  // Starts `argv` with `environment` ("NAME=value"; inherited when absent), its
  // standard error on /dev/null when `quietStderr`.
  LineClient(const std::vector<std::string>& argv,
             const std::optional<std::vector<std::string>>& environment, bool quietStderr);
  ~LineClient();  // kills the child if it still runs
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  pid_t child() const { return child_; }
  // The next line without its newline; "timeout" if none came.
  std::string readLine(double timeoutSeconds);
  // Writes `line` and reads the answer.
  std::string command(const std::string& line, double timeoutSeconds);
  void kill();  // SIGKILL, and reaped

 private:
  pid_t child_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace tovrin::testing
