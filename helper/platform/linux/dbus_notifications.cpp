#include "helper/platform/linux/dbus_notifications.h"

#include <systemd/sd-bus.h>
#include <chrono>

namespace tovrin::platform {
namespace {

// sd_bus_flush waits without a limit for a bus that accepted the connection but never
// answers; a post must not hold up the icon queue for ever.
constexpr std::chrono::milliseconds postTimeout{1000};

void sendWithin(sd_bus* bus, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return;
    if (processed > 0) continue;
    std::uint64_t queued = 0;
    if (sd_bus_is_ready(bus) > 0 && sd_bus_get_n_queued_write(bus, &queued) >= 0 && queued == 0) {
      return;
    }
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0 || sd_bus_wait(bus, static_cast<std::uint64_t>(left.count())) < 0) return;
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
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return;  // no session bus: nobody to tell
  // Invalid names or text are refused by sd-bus itself; the post is then dropped.
  if (sd_bus_emit_signal(bus, signal->path.c_str(), signal->interface.c_str(),
                         signal->member.c_str(), "s", std::string(object).c_str()) >= 0) {
    sendWithin(bus, postTimeout);
  }
  // Closing without another flush: sendWithin already waited as long as a post may.
  sd_bus_close_unref(bus);
}

}  // namespace tovrin::platform
