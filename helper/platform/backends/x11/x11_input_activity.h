#pragma once
// The process activity of an X11 desktop. Nothing on X11 throttles a background
// process, but an activity is held exactly while input counting is on, so this is where
// the raw input events are selected: the helper listens to the server only while some
// activity is live, and an idle helper is never woken by typing.

#include "helper/platform/backends/x11/x11_input_counters.h"
#include "helper/platform/process_activity.h"

#include <memory>
#include <mutex>
#include <unordered_set>

namespace tovrin::platform::x11 {

class X11InputActivity final : public ProcessActivity {
 public:
  // `counters` may be null (no XInput 2): the tokens then only pair begin with end.
  explicit X11InputActivity(std::shared_ptr<RawInputCounters> counters)
      : counters_(std::move(counters)) {}

  // Both return once the selection has changed on the server.
  ActivityToken begin(std::uint64_t options, std::string_view reason) override;
  void end(ActivityToken token) override;

 private:
  std::shared_ptr<RawInputCounters> counters_;
  std::mutex mutex_;
  ActivityToken next_ = 0;
  std::unordered_set<ActivityToken> live_;
};

}  // namespace tovrin::platform::x11
