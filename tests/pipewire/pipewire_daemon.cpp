#include "tests/pipewire/pipewire_daemon.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tovrin::testing {

PipeWireDaemon::PipeWireDaemon() {
  char folder[] = "/tmp/tovrin-pipewire-XXXXXX";
  if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = folder;
  ownFolder_ = true;
  start();
}

PipeWireDaemon::PipeWireDaemon(const std::string& folder) : folder_(folder) {
  start();
}

void PipeWireDaemon::start() {
  std::filesystem::remove(folder_ + "/pipewire-0");  // left by one that was killed
  std::filesystem::remove(folder_ + "/pipewire-0.lock");
  daemon_ = ::fork();
  if (daemon_ < 0) throw std::runtime_error("fork failed");
  if (daemon_ == 0) {
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    ::unsetenv("PIPEWIRE_RUNTIME_DIR");
    ::unsetenv("PIPEWIRE_REMOTE");
    int quiet = ::open("/dev/null", O_RDWR);
    if (quiet >= 0) {
      ::dup2(quiet, 0);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
    }
    ::execlp("pipewire", "pipewire", "-c", TOVRIN_TEST_PIPEWIRE_CONF, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The daemon takes connections once its socket is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(folder_ + "/pipewire-0")) {
    if (std::chrono::steady_clock::now() > deadline ||
        ::waitpid(daemon_, nullptr, WNOHANG) == daemon_) {
      kill();
      if (ownFolder_) std::filesystem::remove_all(folder_);
      throw std::runtime_error("pipewire did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

PipeWireDaemon::~PipeWireDaemon() {
  if (daemon_ > 0) {
    ::kill(daemon_, SIGTERM);
    ::waitpid(daemon_, nullptr, 0);
  }
  if (ownFolder_) std::filesystem::remove_all(folder_);
}

void PipeWireDaemon::kill() {
  if (daemon_ <= 0) return;
  ::kill(daemon_, SIGKILL);
  ::waitpid(daemon_, nullptr, 0);
  daemon_ = -1;
}

}  // namespace tovrin::testing
