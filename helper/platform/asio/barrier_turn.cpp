/*
 * A barrier stays taken until the posted handler clears the flag or the main-queue count moves on,
 * whichever comes first.
 */
#include "helper/platform/asio/barrier_turn.h"

#include "helper/platform/asio/asio_dispatch.h"

#include <asio/post.hpp>

namespace tovrin::platform {

bool BarrierTurn::taken() const {
  return taken_ && work_ == AsioDispatch::mainQueueWorkStarted();
}

void BarrierTurn::take() {
  taken_ = true;
  work_ = AsioDispatch::mainQueueWorkStarted();
  // The handler may outlive this object, so it holds its own copy of alive_.
  asio::post(loop_, [this, alive = alive_] {
    if (*alive) taken_ = false;
  });
}

}  // namespace tovrin::platform
