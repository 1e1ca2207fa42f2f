#pragma once
// A process activity: tells the system the helper is doing work the user asked for, so
// it is not throttled while it samples input. Held from begin to end.

#include <cstdint>
#include <string_view>

namespace tovrin::platform {

// The platform's activity options; user-initiated work that still lets the machine
// sleep when idle.
inline constexpr std::uint64_t activityUserInitiatedAllowingIdleSystemSleep = 0x00EFFFFF;

using ActivityToken = std::uint64_t;

class ProcessActivity {
 public:
  virtual ~ProcessActivity() = default;
  // Begins an activity; the token ends it. Callable from any thread.
  virtual ActivityToken begin(std::uint64_t options, std::string_view reason) = 0;
  // Ends the activity `token` began; each token is ended at most once.
  virtual void end(ActivityToken token) = 0;
};

}  // namespace tovrin::platform
