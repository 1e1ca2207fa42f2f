/*
 * Turns each accepted arm() into one Asio wait whose handler touches only the shared state, so it
 * can still run after the object is gone.
 */
#include "helper/platform/asio/descriptor_wait.h"

#include <utility>

namespace tovrin::platform {

DescriptorWait::DescriptorWait(asio::io_context& loop, int descriptor, std::function<void()> ready)
    : descriptor_(loop, descriptor), shared_(std::make_shared<Shared>()) {
  shared_->ready = std::move(ready);
}

DescriptorWait::~DescriptorWait() {
  // Cancelling cannot recall a handler already queued as successful; this flag stops that one.
  shared_->alive = false;
  std::error_code ignored;
  descriptor_.cancel(ignored);
  descriptor_.release();  // the owner closes it
}

void DescriptorWait::arm(For what) {
  if (shared_->armed) return;
  shared_->armed = true;
  descriptor_.async_wait(what == For::writing ? asio::posix::stream_descriptor::wait_write
                                              : asio::posix::stream_descriptor::wait_read,
                         [shared = shared_](const std::error_code& error) {
                           if (!shared->alive) return;
                           // Cleared before the call so that ready can arm the next wait from
                           // inside it.
                           shared->armed = false;
                           if (!error) shared->ready();
                         });
}

}  // namespace tovrin::platform
