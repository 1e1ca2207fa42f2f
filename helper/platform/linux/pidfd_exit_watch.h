#pragma once
// Process-exit watch on Linux: a pidfd of the process, waited on in the main loop.

#include "helper/platform/parent_watch.h"

#include <asio/io_context.hpp>

namespace tovrin::platform {

class PidfdExitWatch final : public ProcessExitWatch {
 public:
  explicit PidfdExitWatch(asio::io_context& mainLoop) : mainLoop_(mainLoop) {}
  bool watch(pid_t pid, Task onExit) override;

 private:
  asio::io_context& mainLoop_;
};

}  // namespace tovrin::platform
