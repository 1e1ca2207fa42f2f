#pragma once
// A session bus that takes connections and never says a word: the kernel's backlog
// completes each connection, nobody accepts it.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tovrin::testing {

class HungBus {
 public:
  HungBus() {
    char folder[] = "/tmp/tovrin-hung-bus-XXXXXX";
    folder_ = ::mkdtemp(folder);
    path_ = folder_ + "/bus";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd_, 64) == 0;
  }
  ~HungBus() {
    ::close(fd_);
    std::filesystem::remove_all(folder_);
  }
  HungBus(const HungBus&) = delete;
  HungBus& operator=(const HungBus&) = delete;

  bool bound() const { return bound_; }
  std::string address() const { return "unix:path=" + path_; }

 private:
  std::string folder_;
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

}  // namespace tovrin::testing
