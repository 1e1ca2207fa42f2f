#include "helper/platform/linux/pidfd_exit_watch.h"

#include <asio/posix/stream_descriptor.hpp>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace tovrin::platform {

bool PidfdExitWatch::watch(pid_t pid, Task onExit) {
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  // A pidfd becomes readable once the process has exited. The descriptor stays open
  // for the life of the process, like the watch itself.
  auto descriptor = std::make_shared<asio::posix::stream_descriptor>(mainLoop_, fd);
  descriptor->async_wait(asio::posix::stream_descriptor::wait_read,
                         [descriptor, onExit = std::move(onExit)](const std::error_code& error) {
                           if (!error) onExit();
                         });
  return true;
}

}  // namespace tovrin::platform
