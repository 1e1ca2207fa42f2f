#include "helper/platform/shared/asio/barrier_turn.h"

#include "helper/platform/queues.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>

namespace tovrin::platform {

bool BarrierTurn::taken() const {
  return taken_ && work_ == mainQueueWorkStarted();
}

void BarrierTurn::take() {
  taken_ = true;
  work_ = mainQueueWorkStarted();
  asio::post(loop_, [this, alive = alive_] {
    if (*alive) taken_ = false;
  });
}

}  // namespace tovrin::platform
