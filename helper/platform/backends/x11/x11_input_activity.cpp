#include "helper/platform/backends/x11/x11_input_activity.h"

namespace tovrin::platform::x11 {

ActivityToken X11InputActivity::begin(std::uint64_t, std::string_view) {
  std::lock_guard lock(mutex_);
  const ActivityToken token = ++next_;
  live_.insert(token);
  if (live_.size() == 1 && counters_) counters_->setListening(true);
  return token;
}

void X11InputActivity::end(ActivityToken token) {
  std::lock_guard lock(mutex_);
  // An unknown or already ended token changes nothing.
  if (live_.erase(token) == 0) return;
  if (live_.empty() && counters_) counters_->setListening(false);
}

}  // namespace tovrin::platform::x11
