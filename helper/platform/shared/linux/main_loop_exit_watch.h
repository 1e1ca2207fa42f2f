#pragma once
// Process exits waited for on the main loop, one pidfd each: how a desktop backend
// learns that an application it announced has ended, without a thread per process.

#include <sys/types.h>
#include <functional>
#include <memory>

namespace asio {
class io_context;
}

namespace tovrin::platform {

class MainLoopExitWatch {
 public:
  explicit MainLoopExitWatch(asio::io_context& mainLoop);
  ~MainLoopExitWatch();
  MainLoopExitWatch(const MainLoopExitWatch&) = delete;
  MainLoopExitWatch& operator=(const MainLoopExitWatch&) = delete;

  // Runs `onExit` on the main loop once `pid` has exited; a second watch of the same
  // pid replaces the first. False when the process is gone already (or cannot be
  // watched): the caller then acts at once.
  bool watch(pid_t pid, std::function<void()> onExit);

 private:
  asio::io_context& mainLoop_;
  struct Waits;  // one pidfd wait per pid, kept out of this header
  std::unique_ptr<Waits> waits_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovrin::platform
