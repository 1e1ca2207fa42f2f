#include "helper/platform/linux/dbus_notifications.h"

#include <systemd/sd-bus.h>

namespace tovrin::platform {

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
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return;  // no session bus: nobody to tell
  // Invalid names or text are refused by sd-bus itself; the post is then dropped.
  if (sd_bus_emit_signal(bus, signal->path.c_str(), signal->interface.c_str(),
                         signal->member.c_str(), "s", std::string(object).c_str()) >= 0) {
    sd_bus_flush(bus);
  }
  sd_bus_flush_close_unref(bus);
}

}  // namespace tovrin::platform
