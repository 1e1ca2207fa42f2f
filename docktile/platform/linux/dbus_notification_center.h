#pragma once
// Distributed notifications as D-Bus signals on the session bus: "a.b.c.name" is the
// member "name" of the interface "a.b.c", and the signal's first argument, when it is
// a string, is the notification's object. Signals are dispatched by the calling
// thread's default sd-event loop, the host's main loop.

#include "docktile/platform/notification_center.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

namespace tovrin::docktile {

class DBusNotificationCenter final : public NotificationCenter {
 public:
  DBusNotificationCenter() = default;
  ~DBusNotificationCenter() override;
  DBusNotificationCenter(const DBusNotificationCenter&) = delete;
  DBusNotificationCenter& operator=(const DBusNotificationCenter&) = delete;

  // With no session bus the token observes nothing.
  std::unique_ptr<ObserverToken> addObserver(std::string_view name,
                                             NotificationHandler handler) override;
  void removeObserver(ObserverToken& token) override;

 private:
  bool connect();

  sd_bus* bus_ = nullptr;
  sd_event* event_ = nullptr;
};

}  // namespace tovrin::docktile
