#include "tests/support/bus_daemon.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <stdexcept>

namespace tovrin::testing {

BusDaemon::BusDaemon(const std::string& folder) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string listen = "--address=unix:path=" + folder + "/bus";
  daemon_ = ::fork();
  if (daemon_ < 0) throw std::runtime_error("fork failed");
  if (daemon_ == 0) {
    ::dup2(out[1], 1);
    int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, 2);
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(),
             "--print-address=1", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The daemon prints its address once it listens.
  std::string text;
  while (text.find('\n') == std::string::npos) {
    pollfd entry{out[0], POLLIN, 0};
    char chunk[512];
    ssize_t n = ::poll(&entry, 1, 10000) == 1 ? ::read(out[0], chunk, sizeof chunk) : -1;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (text.find('\n') == std::string::npos) {
    ::kill(daemon_, SIGKILL);
    ::waitpid(daemon_, nullptr, 0);
    throw std::runtime_error("dbus-daemon did not start");
  }
  address_ = text.substr(0, text.find('\n'));
}

BusDaemon::~BusDaemon() {
  if (daemon_ > 0) {
    ::kill(daemon_, SIGTERM);
    ::kill(daemon_, SIGCONT);  // a stopped daemon takes the signal once it goes on
    ::waitpid(daemon_, nullptr, 0);
  }
}

void BusDaemon::stop() {
  ::kill(daemon_, SIGSTOP);
  // Stopped once the kernel says so: a connection made after this is never answered.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(daemon_), &info, WSTOPPED);
}

void BusDaemon::resume() {
  ::kill(daemon_, SIGCONT);
}

}  // namespace tovrin::testing
