#pragma once
// What the X11 benchmarks share: a private test desktop, a test client that maps the
// windows, the helper as a child speaking the line protocol, and /proc figures.

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::bench {

// A test desktop of its own (Xvfb, openbox, a session bus), stopped when this ends.
class BenchDesktop {
 public:
  BenchDesktop();
  ~BenchDesktop();
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  std::string state_;
  std::string display_;
};

// A child with pipes on standard input and output, talking in lines.
class LineChild {
 public:
  LineChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment);
  ~LineChild();
  pid_t pid() const { return pid_; }
  void send(const std::string& line);
  std::string readLine(double timeoutSeconds = 10.0);  // empty on timeout
  // Reads lines until one starts with `prefix`; empty on timeout.
  std::string readUntil(const std::string& prefix, double timeoutSeconds = 10.0);
  // Reads lines until the reply of that type with that id (isReplyTo); empty on timeout.
  std::string readReply(std::string_view type, std::int64_t id, double timeoutSeconds = 10.0);

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
};

// Maps windows with the test client until it has `count`, spread over the screen.
void mapWindows(LineChild& client, int& mapped, int count);

double cpuSeconds(pid_t pid);                  // on the CPU, all threads (schedstat)
double cpuShare(pid_t pid, double seconds);    // CPU seconds per second over a spell of sleep
long statusKiB(pid_t pid, const char* field);  // "VmRSS" and the like from /proc/pid/status
long privateKiB(pid_t pid);                    // Private_Clean + Private_Dirty of smaps_rollup
double nowSeconds();

}  // namespace tovrin::bench
