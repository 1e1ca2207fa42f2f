#pragma once
// Notifications that reach observers in other processes of the same user session.

#include <string_view>

namespace tovrin::platform {

class DistributedNotifications {
 public:
  virtual ~DistributedNotifications() = default;
  // Posts `name` with the text `object`, delivered at once. Best effort: with no one to
  // deliver to, nothing happens and nothing is reported.
  virtual void post(std::string_view name, std::string_view object) = 0;
};

}  // namespace tovrin::platform
