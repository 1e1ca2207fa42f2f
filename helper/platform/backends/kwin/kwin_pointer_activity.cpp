#include "helper/platform/backends/kwin/kwin_pointer_activity.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>

namespace tovrin::platform::kwin {

ActivityToken KwinPointerActivity::begin(std::uint64_t, std::string_view) {
  std::lock_guard lock(mutex_);
  const ActivityToken token = ++next_;
  live_.insert(token);
  if (live_.size() == 1) post(true);
  return token;
}

void KwinPointerActivity::end(ActivityToken token) {
  std::lock_guard lock(mutex_);
  if (live_.erase(token) == 0) return;  // unknown or already ended
  if (live_.empty()) post(false);
}

void KwinPointerActivity::post(bool on) {
  asio::post(mainLoop_, [session = &session_, on] { session->setPointerWanted(on); });
}

}  // namespace tovrin::platform::kwin
