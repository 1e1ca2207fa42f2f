#include "helper/icon/dock_tile_announcer.h"

namespace tovrin::icon {

void DockTileAnnouncer::answer(std::int64_t id, const AppIconOutcome& outcome,
                               std::optional<std::string> colourToAnnounce) {
  std::unique_lock guard(lock_);
  ++unsent_;
  if (colourToAnnounce) unposted_ = std::move(colourToAnnounce);
  if (!posting_ && !unposted_ && waiting_.replies.empty()) {
    // Nothing to post and nothing before it: the reply leaves now.
    std::unique_lock order(sending_);
    guard.unlock();
    send({{{id, 0}}, {outcome}}, order);
    return;
  }
  if (waiting_.outcomes.empty() || waiting_.outcomes.back() != outcome) {
    waiting_.outcomes.push_back(outcome);
  }
  waiting_.replies.push_back({id, waiting_.outcomes.size() - 1});
  if (!posting_) startPost();
}

void DockTileAnnouncer::startPost() {
  posting_ = true;
  std::string colour = std::move(*unposted_);
  unposted_.reset();
  if (!queue_) {
    queue_ = dispatch_.makeSerialQueue(std::string(dockTileQueueLabel),
                                       platform::QualityOfService::utility);
  }
  queue_->async([this, colour = std::move(colour)] {
    notifications_.post(appIconChangedNotification, colour);
    postReturned();
  });
}

void DockTileAnnouncer::postReturned() {
  std::unique_lock guard(lock_);
  Batch answered;
  answered.replies.swap(waiting_.replies);
  answered.outcomes.swap(waiting_.outcomes);
  // A colour that came while this post was under way is posted next.
  if (unposted_) {
    startPost();
  } else {
    posting_ = false;
  }
  std::unique_lock order(sending_);
  guard.unlock();
  send(answered, order);
}

void DockTileAnnouncer::send(const Batch& batch, std::unique_lock<std::mutex>& order) {
  for (const Waiting& reply : batch.replies) {
    const AppIconOutcome& outcome = batch.outcomes[reply.outcome];
    output_.send(appIconLine(reply.id, outcome.app, outcome.error));
  }
  order.unlock();  // before lock_, which is always taken first
  {
    std::lock_guard guard(lock_);
    unsent_ -= batch.replies.size();
    if (unsent_ != 0) return;
  }
  allSent_.notify_all();
}

bool DockTileAnnouncer::awaitSent(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  return allSent_.wait_until(guard, deadline, [this] { return unsent_ == 0; });
}

}  // namespace tovrin::icon
