#include "helper/platform/asio/asio_dispatch.h"
#include "helper/platform/backend.h"
#include "helper/platform/linux/pidfd_exit_watch.h"
#include "helper/platform/linux/x11_backend.h"
#include "helper/platform/linux/x11_connection.h"
#include "helper/platform/linux/x11_input_backend.h"
#include "helper/platform/none/none_backend.h"
#if TOVRIN_BACKEND_SWAY
#include "helper/platform/sway/sway_backend.h"
#endif
#if TOVRIN_BACKEND_KWIN
#include "helper/platform/kwin/kwin_backend.h"
#endif

namespace tovrin::platform {

Backend makeBackend(double resyncIntervalSeconds) {
  Backend backend;
  auto dispatch = std::make_unique<AsioDispatch>();
  asio::io_context& mainLoop = dispatch->mainContext();
  backend.parentWatch = std::make_unique<PidfdExitWatch>(mainLoop);
  backend.dispatch = std::move(dispatch);
  fillNoneBackend(backend);
#if TOVRIN_BACKEND_SWAY
  // A Wayland session whose compositor speaks the i3 IPC; before X11, which would see
  // only XWayland's clients.
  if (std::string socket = swayBackendSocket(); !socket.empty()) {
    fillSwayBackend(backend, mainLoop, socket, resyncIntervalSeconds);
    return backend;
  }
#endif
#if TOVRIN_BACKEND_KWIN
  // KDE Plasma on Wayland: KWin on the session bus. After sway, whose session has no
  // KWin (and a KWin session no SWAYSOCK), so the order between them does not matter.
  if (kwinBackendAvailable()) {
    fillKwinBackend(backend, mainLoop);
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
