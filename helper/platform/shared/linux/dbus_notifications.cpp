#include "helper/platform/shared/linux/dbus_notifications.h"

#include "helper/platform/shared/linux/session_bus.h"

namespace tovrin::platform {
namespace {

// sd_bus_flush waits without a limit for a bus that accepted the connection but never
// answers; a post must not hold up the icon queue for ever.
void sendBy(sd_bus* bus, BusClock::time_point deadline) {
  while (true) {
    int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return;
    if (processed > 0) continue;
    std::uint64_t queued = 0;
    if (sd_bus_get_n_queued_write(bus, &queued) >= 0 && queued == 0) return;
    if (BusClock::now() >= deadline || sd_bus_wait(bus, microsecondsLeft(deadline)) < 0) return;
  }
}

}  // namespace

std::optional<DBusSignalName> dbusSignalName(std::string_view notification) {
  std::size_t dot = notification.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == notification.size()) {
    return std::nullopt;
  }
  DBusSignalName name{.path = "/",
                      .interface = std::string(notification.substr(0, dot)),
                      .member = std::string(notification.substr(dot + 1))};
  for (char c : name.interface) name.path += c == '.' ? '/' : c;
  return name;
}

void DBusNotifications::post(std::string_view name, std::string_view object) {
  std::optional<DBusSignalName> signal = dbusSignalName(name);
  if (!signal) return;
  // Connecting and sending share one deadline.
  const BusClock::time_point deadline = BusClock::now() + busDeadline;
  sd_bus* bus = openSessionBusBy(deadline);
  if (bus == nullptr) return;  // no session bus that answers: nobody to tell
  // Invalid names or text are refused by sd-bus itself; the post is then dropped.
  if (sd_bus_emit_signal(bus, signal->path.c_str(), signal->interface.c_str(),
                         signal->member.c_str(), "s", std::string(object).c_str()) >= 0) {
    sendBy(bus, deadline);
  }
  // Closing without another flush: sendBy already waited as long as a post may.
  sd_bus_close_unref(bus);
}

}  // namespace tovrin::platform
