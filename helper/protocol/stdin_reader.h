#pragma once
// The reader thread: reads standard input in 16384-byte blocks and hands each line,
// each over-long-line report and the end of input to the main queue, in that order.

#include "helper/platform/queues.h"

#include <functional>
#include <string_view>

namespace tovrin {

struct StdinHandlers {
  std::function<void(std::string_view line)> line;  // runs on the main queue
  std::function<void()> overlong;                   // runs on the main queue
  std::function<void()> endOfInput;                 // runs on the main queue
  // Wraps the handling of one read's lines on the main queue (the helper gathers their
  // replies there); when empty, the lines are simply handled.
  std::function<void(const std::function<void()>& handleLines)> aroundLines;
};

// Starts the thread "tovrin-helper.stdin" reading `fd` and returns. At end of input (or
// a read error) it posts `endOfInput`, waits parentGoneExitGraceSeconds, then ends the
// process with _exit(0) if the main thread has not ended it by then.
//
// The lines of one read travel to the main queue together, as one block of work that
// handles them one at a time, in order. At most `maxBlocksInFlight` such blocks wait
// there at once; beyond that the reader stops reading, so a host that floods the input
// while not reading the output meets a full pipe instead of an ever-growing queue. While
// it waits for room it still watches for the end of input: the grace period then starts,
// and ends the process however stuck the main queue is.
void startStdinReader(int fd, platform::Queue& main, StdinHandlers handlers);

inline constexpr int maxBlocksInFlight = 64;

}  // namespace tovrin
