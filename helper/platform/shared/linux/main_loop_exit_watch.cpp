#include "helper/platform/shared/linux/main_loop_exit_watch.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <sys/syscall.h>
#include <unistd.h>
#include <system_error>
#include <unordered_map>

namespace tovrin::platform {

struct MainLoopExitWatch::Waits {
  std::unordered_map<pid_t, std::shared_ptr<asio::posix::stream_descriptor>> byPid;
};

MainLoopExitWatch::MainLoopExitWatch(asio::io_context& mainLoop)
    : mainLoop_(mainLoop), waits_(std::make_unique<Waits>()) {}

MainLoopExitWatch::~MainLoopExitWatch() {
  *alive_ = false;
  std::error_code ignored;  // a destructor must not throw
  for (auto& [pid, wait] : waits_->byPid) wait->cancel(ignored);
}

bool MainLoopExitWatch::watch(pid_t pid, std::function<void()> onExit) {
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  auto wait = std::make_shared<asio::posix::stream_descriptor>(mainLoop_, fd);
  if (auto old = waits_->byPid.find(pid); old != waits_->byPid.end()) old->second->cancel();
  waits_->byPid[pid] = wait;
  // A pidfd turns readable when the process exits.
  wait->async_wait(
      asio::posix::stream_descriptor::wait_read,
      [this, alive = alive_, pid, wait, onExit = std::move(onExit)](const std::error_code& error) {
        if (!*alive || error) return;
        auto found = waits_->byPid.find(pid);
        if (found == waits_->byPid.end() || found->second != wait) return;
        waits_->byPid.erase(found);  // closes the pidfd
        onExit();
      });
  return true;
}

}  // namespace tovrin::platform
