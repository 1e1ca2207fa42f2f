/*
 * Bounds a wait on a serial queue; called from that same queue, it can only time out.
 */
#include "helper/protocol/await_queued_work.h"

#include "helper/platform/semaphore.h"

#include <memory>

namespace tovrin {

bool awaitQueuedWork(platform::Queue& queue, double seconds) {
  auto done = std::make_shared<platform::Semaphore>(0);
  queue.async([done] { done->signal(); });
  return done->waitFor(seconds);
}

}  // namespace tovrin
