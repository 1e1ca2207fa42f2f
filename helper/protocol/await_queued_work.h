#pragma once
// Waiting, with a deadline, for the work already submitted to a serial queue.

#include "helper/platform/queues.h"

namespace tovrin {

// Submits to `queue` a block that only signals a semaphore, and waits until it has
// run or `seconds` have passed. True when it ran in time. The block may still run
// after a wait that gave up; it owns its share of the semaphore.
bool awaitQueuedWork(platform::Queue& queue, double seconds);

}  // namespace tovrin
