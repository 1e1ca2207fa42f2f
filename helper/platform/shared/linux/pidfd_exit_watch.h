#pragma once
// Process-exit watch on Linux: a pidfd of the process, waited on by a thread of its own.

#include "helper/platform/parent_watch.h"

namespace tovrin::platform {

class PidfdExitWatch final : public ProcessExitWatch {
 public:
  explicit PidfdExitWatch(Queue& main) : main_(main) {}
  bool watch(pid_t pid, Task onExit, Task meanwhile) override;

 private:
  Queue& main_;
};

}  // namespace tovrin::platform
