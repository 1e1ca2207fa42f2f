#include "helper/platform/asio/asio_dispatch.h"
#include "helper/platform/backend.h"
#include "helper/platform/linux/pidfd_exit_watch.h"
#include "helper/platform/linux/x11_backend.h"
#include "helper/platform/linux/x11_connection.h"
#include "helper/platform/linux/x11_input_backend.h"
#include "helper/platform/none/none_backend.h"
#ifdef TOVRIN_BACKEND_GNOME
#include "helper/platform/gnome/gnome_backend.h"
#endif

namespace tovrin::platform {

Backend makeBackend(double resyncIntervalSeconds) {
  Backend backend;
  auto dispatch = std::make_unique<AsioDispatch>();
  asio::io_context& mainLoop = dispatch->mainContext();
  backend.parentWatch = std::make_unique<PidfdExitWatch>(mainLoop);
  backend.dispatch = std::move(dispatch);
  fillNoneBackend(backend);
#ifdef TOVRIN_BACKEND_GNOME
  // A GNOME Wayland session: the Shell's own view, never the XWayland-only one.
  if (gnomeSessionLikely()) {
    fillGnomeBackend(backend, mainLoop, resyncIntervalSeconds);
    return backend;
  }
#endif
  // A named display gets the desktop backend even while its server does not answer
  // yet: it connects once one does. Services the desktop does not replace stay.
  if (std::string display = x11::displayFromEnvironment(); !display.empty()) {
    fillX11Backend(backend, mainLoop, display, resyncIntervalSeconds);
    // Input counting, permissions and the responsible process need a server now.
    x11::fillX11InputServices(backend, display);
  }
  return backend;
}

}  // namespace tovrin::platform
