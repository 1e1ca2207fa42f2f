#include "helper/platform/shared/linux/pidfd_exit_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

namespace tovrin::platform {

bool PidfdExitWatch::watch(pid_t pid, Task onExit, Task meanwhile) {
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  // A pidfd becomes readable once the process has exited. The thread and the
  // descriptor last until then; the thread waits on nothing else.
  std::thread([fd, &main = main_, onExit = std::move(onExit),
               meanwhile = std::move(meanwhile)]() mutable {
    pthread_setname_np(pthread_self(), "tovrin-parent");
    pollfd entry{fd, POLLIN, 0};
    while (true) {
      int ready = ::poll(&entry, 1, -1);
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) return;  // the watch is lost, not the parent
    }
    ::close(fd);
    main.async(std::move(onExit));
    meanwhile();
  }).detach();
  return true;
}

}  // namespace tovrin::platform
