#include "helper/platform/backends/sway/sway_backend.h"

#include "helper/platform/backends/sway/sway_connection.h"
#include "helper/platform/backends/sway/sway_mirror.h"
#include "helper/platform/backends/sway/sway_socket_search.h"
#include "helper/platform/backends/sway/sway_windows.h"
#include "helper/platform/shared/linux/linux_services.h"
#include "helper/platform/shared/linux/mirror_display_source.h"
#include "helper/platform/shared/linux/mirror_window_source.h"
#include "helper/platform/shared/pipewire/capture_window_server.h"
#include "helper/platform/shared/wayland/tree_applications.h"
#include "helper/platform/shared/wayland/tree_services.h"
#include "helper/platform/shared/wayland/tree_workspace_events.h"
#include "helper/platform/shared/wayland/wayland_input.h"

#include <chrono>
#include <cstdlib>

namespace tovrin::platform {
namespace {

// The probe runs before anything else at start-up; a compositor that takes longer to
// answer its version is not one to rely on.
constexpr std::chrono::milliseconds probeTimeout{300};

// The socket the table's probe found, so the fill that follows does not ask again.
std::string& probedSocket() {
  static std::string socket;
  return socket;
}

// Without an answering socket (the backend was asked for by name): the first one named,
// connected to once it answers.
std::string namedSocket() {
  for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
    const char* socket = std::getenv(name);
    if (socket != nullptr && *socket != '\0') return socket;
  }
  return {};
}

}  // namespace

std::string swayBackendSocket() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return {};
  for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
    const char* socket = std::getenv(name);
    if (socket != nullptr && *socket != '\0' && sway::ipcAnswers(socket, probeTimeout))
      return socket;
  }
  // A helper started outside sway's own process tree (by a service manager, a bus
  // activation) may be given the session's display but not its socket; and a socket
  // named by an environment older than a restart of sway is gone. Sway's own socket in
  // the runtime folder is taken only when its sway serves this very display.
  std::string found = sway::findSwaySocketServing();
  if (!found.empty() && sway::ipcAnswers(found, probeTimeout)) return found;
  return {};
}

namespace {

void fillSwayDesktop(Backend& backend, asio::io_context& mainLoop, const std::string& socketPath,
                     double resyncIntervalSeconds) {
  // Lives as long as the process, like the backend that refers to it.
  auto* compositor = new sway::SwayMirror(mainLoop, socketPath, resyncIntervalSeconds);
  auto applications = std::make_unique<wayland::TreeApplications<sway::SwayMirror>>(
      *compositor, DesktopEntries::forCurrentUser());
  auto* identify = applications.get();
  auto workspace = std::make_unique<wayland::TreeWorkspaceEvents>(
      mainLoop, [identify](pid_t pid) { return identify->runningApplication(pid); });
  auto* events = workspace.get();
  compositor->onUpdate([events](const wayland::CompositorTree& tree, bool initial) {
    events->update(tree, initial);
  });
  compositor->start();

  backend.name = "sway";
  backend.windows =
      std::make_unique<MirrorWindowSource<sway::SwayMirror>>(*compositor, sway::readViews);
  backend.displays =
      std::make_unique<MirrorDisplaySource<sway::SwayMirror>>(*compositor, MainDisplay::atOrigin);
  backend.windowServer = pipewire::withScreenCastWatch(
      wayland::makeTreeWindowServer(
          [compositor] { return compositor->synchronise() ? &compositor->tree() : nullptr; }),
      mainLoop);
  backend.applications = std::move(applications);
  backend.workspace = std::move(workspace);
  backend.input = std::make_unique<wayland::WaylandInputSource>();
  backend.permissions =
      std::make_unique<wayland::WaylandPermissions>("zwp_virtual_keyboard_manager_v1");
}

}  // namespace

bool probeSwayBackend() {
  probedSocket() = swayBackendSocket();
  return !probedSocket().empty();
}

void fillSwayBackend(Backend& backend, const BackendStart& start) {
  fillLinuxServices(backend);
  std::string socket = probedSocket().empty() ? namedSocket() : probedSocket();
  fillSwayDesktop(backend, start.mainLoop, socket, start.resyncIntervalSeconds);
}

}  // namespace tovrin::platform
