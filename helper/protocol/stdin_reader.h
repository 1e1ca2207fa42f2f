#pragma once
// The reader thread: reads standard input in 16384-byte blocks and hands each line,
// each over-long-line report and the end of input to the main queue, in that order.

#include "helper/platform/queues.h"

#include <functional>
#include <string>

namespace tovrin {

struct StdinHandlers {
  std::function<void(std::string line)> line;  // runs on the main queue
  std::function<void()> overlong;              // runs on the main queue
  std::function<void()> endOfInput;            // runs on the main queue
};

// Starts the thread "tovrin-helper.stdin" reading `fd` and returns. At end of input (or
// a read error) it posts `endOfInput`, waits parentGoneExitGraceSeconds, then ends the
// process with _exit(0) if the main thread has not ended it by then.
void startStdinReader(int fd, platform::Queue& main, StdinHandlers handlers);

}  // namespace tovrin
