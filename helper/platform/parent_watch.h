#pragma once
// Watching the parent process: the helper ends when the host that started it goes away.

#include "helper/platform/queues.h"

#include <sys/types.h>

namespace tovrin::platform {

class ProcessExitWatch {
 public:
  virtual ~ProcessExitWatch() = default;
  // Once the process `pid` has exited, posts `onExit` to the main queue and then runs
  // `meanwhile` on the watch's own thread, which nothing else can hold up: the one
  // way to act on the exit while the main thread is stuck. False when the watch could
  // not be set up (the caller then relies on its other exit paths).
  virtual bool watch(pid_t pid, Task onExit, Task meanwhile) = 0;
};

}  // namespace tovrin::platform
