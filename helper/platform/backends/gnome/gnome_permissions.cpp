#include "helper/platform/backends/gnome/gnome_permissions.h"

#include "helper/platform/shared/linux/accessibility_bus.h"
#include "helper/platform/shared/linux/bus_question.h"

#include <systemd/sd-bus.h>

#include <chrono>

namespace tovrin::platform::gnome {
namespace {

// Long enough for a busy session bus, short enough that "inputAccess" never stalls.
constexpr std::chrono::milliseconds permissionTimeout{500};

}  // namespace

bool GnomePermissions::preflightPostEventAccess() {
  const BusQuestion question{.destination = "org.freedesktop.DBus",
                             .path = "/org/freedesktop/DBus",
                             .interface = "org.freedesktop.DBus",
                             .method = "NameHasOwner",
                             .signature = "s",
                             .argument = "org.gnome.Mutter.RemoteDesktop"};
  return serviceAnswers(question, BusClock::now() + permissionTimeout, [](sd_bus_message* reply) {
    int owned = 0;
    return sd_bus_message_read(reply, "b", &owned) >= 0 && owned != 0;
  });
}

bool GnomePermissions::isProcessTrusted() {
  return accessibilityBusAnswers();
}

}  // namespace tovrin::platform::gnome
