#pragma once
// Distributed notifications as D-Bus signals on the session bus: "a.b.c.name" is the
// member "name" of the interface "a.b.c", sent from the object path "/a/b/c" with the
// object text as its one string argument.

#include "helper/platform/distributed_notifications.h"

#include <optional>
#include <string>

namespace tovrin::platform {

struct DBusSignalName {
  std::string path;
  std::string interface;
  std::string member;
};

// Nothing for a name without a dot, or with one at either end.
std::optional<DBusSignalName> dbusSignalName(std::string_view notification);

class DBusNotifications final : public DistributedNotifications {
 public:
  // Opens a connection for each post: posts are rare, and a bus that went away or came
  // back since the last one is then simply found as it is now. A bus that does not
  // answer holds a post up for about a second, no longer.
  void post(std::string_view name, std::string_view object) override;
};

}  // namespace tovrin::platform
