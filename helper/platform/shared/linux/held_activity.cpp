#include "helper/platform/shared/linux/held_activity.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>

namespace tovrin::platform {

ActivityToken HeldActivity::begin(std::uint64_t, std::string_view) {
  std::lock_guard lock(mutex_);
  const ActivityToken token = ++next_;
  live_.insert(token);
  if (live_.size() == 1) post(true);
  return token;
}

void HeldActivity::end(ActivityToken token) {
  std::lock_guard lock(mutex_);
  if (live_.erase(token) == 0) return;  // unknown or already ended
  if (live_.empty()) post(false);
}

// Posted under the lock, so the switch sees the changes in the order they were made; a
// copy of it, so a change still queued when the activity goes does not outlive it.
void HeldActivity::post(bool held) {
  asio::post(mainLoop_, [turn = turn_, held] { turn(held); });
}

}  // namespace tovrin::platform
