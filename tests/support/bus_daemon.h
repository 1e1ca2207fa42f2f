#pragma once
// A dbus-daemon of the test's own, listening on a socket in a folder the test names.
// It can be stopped (SIGSTOP) and let go on: a stopped daemon still takes connections,
// through the socket's backlog, and answers nothing, the way a hung session bus does.

#include <sys/types.h>
#include <string>

namespace tovrin::testing {

class BusDaemon {
 public:
  // Throws when the daemon does not start within 10 s.
  explicit BusDaemon(const std::string& folder);
  ~BusDaemon();  // ends the daemon, stopped or not
  BusDaemon(const BusDaemon&) = delete;
  BusDaemon& operator=(const BusDaemon&) = delete;

  const std::string& address() const { return address_; }
  pid_t pid() const { return daemon_; }

  void stop();
  void resume();

 private:
  pid_t daemon_ = -1;
  std::string address_;
};

}  // namespace tovrin::testing
