#include "helper/platform/backends/gnome/gnome_permissions.h"

#include "helper/platform/shared/linux/accessibility_bus.h"
#include "helper/platform/shared/linux/session_bus.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>

namespace tovrin::platform::gnome {
namespace {

// Long enough for a busy session bus, short enough that "inputAccess" never stalls.
constexpr std::uint64_t permissionTimeoutMicroseconds = 500'000;

// Asks `method` of a service on a connection of its own, without starting the service;
// true when it answers, and `check` (if any) likes the reply.
bool answers(const char* destination, const char* path, const char* interface, const char* method,
             const char* signature, const std::function<bool(sd_bus_message*)>& check,
             const char* argument = nullptr) {
  // Connecting and the call share one deadline.
  const BusClock::time_point deadline =
      BusClock::now() + std::chrono::microseconds(permissionTimeoutMicroseconds);
  sd_bus* bus = openSessionBusBy(deadline);
  if (bus == nullptr) return false;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool answered = false;
  if (sd_bus_message_new_method_call(bus, &call, destination, path, interface, method) >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0 &&
      (argument == nullptr || sd_bus_message_append(call, signature, argument) >= 0) &&
      sd_bus_call(bus, call, microsecondsLeft(deadline), &error, &reply) >= 0) {
    answered = !check || check(reply);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_close_unref(bus);  // nothing is left to send: no flush
  return answered;
}

}  // namespace

bool GnomePermissions::preflightPostEventAccess() {
  return answers(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "s",
      [](sd_bus_message* reply) {
        int owned = 0;
        return sd_bus_message_read(reply, "b", &owned) >= 0 && owned != 0;
      },
      "org.gnome.Mutter.RemoteDesktop");
}

bool GnomePermissions::isProcessTrusted() {
  return accessibilityBusAnswers();
}

}  // namespace tovrin::platform::gnome
