#include "helper/platform/shared/asio/loop_timer.h"

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <utility>

namespace tovrin::platform {

struct LoopTimer::Deadline {
  asio::steady_timer timer;
};

LoopTimer::LoopTimer(asio::io_context& loop) : deadline_(new Deadline{asio::steady_timer(loop)}) {}

LoopTimer::~LoopTimer() = default;

void LoopTimer::startAt(std::chrono::steady_clock::time_point when, std::function<void()> due) {
  deadline_->timer.expires_at(when);
  deadline_->timer.async_wait([due = std::move(due)](const std::error_code& error) {
    if (!error) due();
  });
}

void LoopTimer::startAfter(std::chrono::steady_clock::duration delay, std::function<void()> due) {
  startAt(std::chrono::steady_clock::now() + delay, std::move(due));
}

void LoopTimer::cancel() {
  deadline_->timer.cancel();
}

}  // namespace tovrin::platform
