#pragma once
// Watching the parent process: the helper ends when the host that started it goes away.

#include "helper/platform/queues.h"

#include <sys/types.h>

namespace tovrin::platform {

class ProcessExitWatch {
 public:
  virtual ~ProcessExitWatch() = default;
  // Runs `onExit` on the main queue once the process `pid` has exited. False when the
  // watch could not be set up (the caller then relies on its other exit paths).
  virtual bool watch(pid_t pid, Task onExit) = 0;
};

}  // namespace tovrin::platform
