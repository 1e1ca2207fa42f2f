#include "helper/platform/backends/x11/x11_backend.h"

#include "helper/platform/backends/x11/x11_applications.h"
#include "helper/platform/backends/x11/x11_connection.h"
#include "helper/platform/backends/x11/x11_display_source.h"
#include "helper/platform/backends/x11/x11_input_backend.h"
#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/backends/x11/x11_window_server.h"
#include "helper/platform/backends/x11/x11_window_source.h"
#include "helper/platform/backends/x11/x11_workspace_events.h"
#include "helper/platform/shared/linux/linux_services.h"

namespace tovrin::platform {

namespace {

void fillX11Desktop(Backend& backend, asio::io_context& mainLoop, const std::string& displayName,
                    double resyncIntervalSeconds) {
  // Lives as long as the process, like the backend that refers to it.
  auto* desktop = new x11::X11Mirror(mainLoop, displayName, resyncIntervalSeconds);
  auto applications =
      std::make_unique<x11::X11Applications>(*desktop, DesktopEntries::forCurrentUser());
  auto* identify = applications.get();
  auto workspace = std::make_unique<x11::X11WorkspaceEvents>(
      mainLoop, [identify](pid_t pid) { return identify->runningApplication(pid); });
  auto* events = workspace.get();
  applications->onNoFrontmost([events] { events->noFrontmostAnswered(); });
  desktop->onUpdate(
      [events](const x11::DesktopState& state) { events->update(state, state.initial); });
  desktop->start();

  backend.windows = std::make_unique<x11::X11WindowSource>(*desktop);
  backend.displays = std::make_unique<x11::X11DisplaySource>(*desktop);
  backend.windowServer = std::make_unique<x11::X11WindowServer>(*desktop);
  backend.applications = std::move(applications);
  backend.workspace = std::move(workspace);
}

}  // namespace

bool probeX11Backend() {
  return !x11::displayFromEnvironment().empty();
}

void fillX11Backend(Backend& backend, const BackendStart& start) {
  const std::string display = x11::displayFromEnvironment();
  fillLinuxServices(backend);
  fillX11Desktop(backend, start.mainLoop, display, start.resyncIntervalSeconds);
  // Input counting, permissions and the responsible process likewise.
  x11::fillX11InputServices(backend, display, start.resyncIntervalSeconds);
}

}  // namespace tovrin::platform
