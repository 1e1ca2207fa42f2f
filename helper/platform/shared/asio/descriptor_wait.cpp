#include "helper/platform/shared/asio/descriptor_wait.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <utility>

namespace tovrin::platform {

struct DescriptorWait::Descriptor {
  asio::posix::stream_descriptor handle;
};

DescriptorWait::DescriptorWait(asio::io_context& loop, int descriptor, std::function<void()> ready)
    : descriptor_(new Descriptor{asio::posix::stream_descriptor(loop, descriptor)}),
      shared_(std::make_shared<Shared>()) {
  shared_->ready = std::move(ready);
}

DescriptorWait::~DescriptorWait() {
  shared_->alive = false;
  std::error_code ignored;
  descriptor_->handle.cancel(ignored);
  descriptor_->handle.release();  // the owner closes it
}

void DescriptorWait::arm(For what) {
  if (shared_->armed) return;
  shared_->armed = true;
  descriptor_->handle.async_wait(what == For::writing ? asio::posix::stream_descriptor::wait_write
                                                      : asio::posix::stream_descriptor::wait_read,
                                 [shared = shared_](const std::error_code& error) {
                                   if (!shared->alive) return;
                                   shared->armed = false;
                                   if (!error) shared->ready();
                                 });
}

}  // namespace tovrin::platform
