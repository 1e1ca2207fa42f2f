#include "helper/platform/backends/gnome/gnome_backend.h"

#include "helper/platform/backends/gnome/gnome_applications.h"
#include "helper/platform/backends/gnome/gnome_input.h"
#include "helper/platform/backends/gnome/gnome_permissions.h"
#include "helper/platform/backends/gnome/gnome_window_server.h"
#include "helper/platform/backends/gnome/gnome_workspace_events.h"
#include "helper/platform/shared/linux/held_activity.h"
#include "helper/platform/shared/linux/linux_services.h"
#include "helper/platform/shared/linux/mirror_display_source.h"
#include "helper/platform/shared/linux/mirror_window_source.h"

#include <unistd.h>
#include <cstdlib>
#include <string>

namespace tovrin::platform {

bool gnomeSessionLikely(std::string_view waylandDisplay, std::string_view currentDesktop) {
  if (waylandDisplay.empty()) return false;
  // A colon-separated list, like "ubuntu:GNOME" or "GNOME-Classic:GNOME".
  while (!currentDesktop.empty()) {
    std::size_t colon = currentDesktop.find(':');
    if (currentDesktop.substr(0, colon) == "GNOME") return true;
    if (colon == std::string_view::npos) break;
    currentDesktop.remove_prefix(colon + 1);
  }
  return false;
}

bool gnomeSessionLikely() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return gnomeSessionLikely(wayland != nullptr ? wayland : "", desktop != nullptr ? desktop : "");
}

namespace {

bool fillGnomeDesktop(Backend& backend, asio::io_context& mainLoop, double resyncIntervalSeconds) {
  // These live as long as the process, like the backend that refers to them.
  auto* client = new gnome::GnomeMirror(mainLoop, resyncIntervalSeconds);
  auto applications =
      std::make_unique<gnome::GnomeApplications>(*client, DesktopEntries::forCurrentUser());
  auto workspace = std::make_unique<gnome::GnomeWorkspaceEvents>(mainLoop, *applications);
  auto* events = workspace.get();
  client->onUpdate(
      [events](const gnome::ShellState& state, bool initial) { events->update(state, initial); });
  const bool answered = client->start();
  if (!answered) {
    std::string line =
        client->refusal() == "org.freedesktop.DBus.Error.AccessDenied"
            ? "tovrin-helper: the Tovrin GNOME Shell extension does not answer this helper; "
              "register it with scripts/install-gnome-extension.sh <path of this helper>\n"
            : "tovrin-helper: the Tovrin GNOME Shell extension is not running; install it with "
              "scripts/install-gnome-extension.sh and log in again\n";
    (void)!::write(2, line.data(), line.size());
  }

  backend.name = "gnome";
  backend.windows = std::make_unique<MirrorWindowSource<gnome::GnomeMirror>>(
      *client, [](gnome::GnomeMirror& mirror, WindowInfoSink& sink) {
        gnome::readWindowRecords(mirror.state(), sink);
      });
  backend.displays = std::make_unique<MirrorDisplaySource<gnome::GnomeMirror>>(*client);
  // The capture sample: the Shell's own screen-cast and remote-desktop sessions. Other
  // sources of the same fact are or-ed in here.
  std::function<bool()> captured = [client] { return client->screenCastRunning(); };
  backend.windowServer = gnome::makeGnomeWindowServer(*client, std::move(captured));
  backend.applications = std::move(applications);
  backend.workspace = std::move(workspace);
  backend.input = std::make_unique<gnome::GnomeInputSource>(*client);
  // Counting runs while any activity is held: the extension is asked from the main loop.
  backend.activity =
      std::make_unique<HeldActivity>(mainLoop, [client](bool held) { client->setCounting(held); });
  backend.permissions = std::make_unique<gnome::GnomePermissions>(*client);
  return answered;
}

}  // namespace

bool probeGnomeBackend() {
  return gnomeSessionLikely();
}

void fillGnomeBackend(Backend& backend, const BackendStart& start) {
  fillLinuxServices(backend);
  fillGnomeDesktop(backend, start.mainLoop, start.resyncIntervalSeconds);
}

}  // namespace tovrin::platform
