#include "helper/app/backend_table.h"

#include "helper/platform/backends/none/none_backend.h"
#include "helper/platform/shared/asio/asio_dispatch.h"
#if TOVRIN_BACKEND_LINUX
#include "helper/platform/shared/linux/linux_services.h"
#endif
#if TOVRIN_BACKEND_SWAY
#include "helper/platform/backends/sway/sway_backend.h"
#endif
#if TOVRIN_BACKEND_KWIN
#include "helper/platform/backends/kwin/kwin_backend.h"
#endif
#if TOVRIN_BACKEND_GNOME
#include "helper/platform/backends/gnome/gnome_backend.h"
#endif
#if TOVRIN_BACKEND_X11
#include "helper/platform/backends/x11/x11_backend.h"
#endif

namespace tovrin {
namespace {

using platform::Backend;
using platform::BackendEntry;
using platform::BackendStart;

bool always() {
  return true;
}

// No desktop; on Linux the services that need none stay real.
void fillNoDesktop([[maybe_unused]] Backend& backend, [[maybe_unused]] const BackendStart& start) {
#if TOVRIN_BACKEND_LINUX
  platform::fillLinuxServices(backend);
#endif
}

// Tried from the top; the first whose probe succeeds fills the backend.
//   sway  WAYLAND_DISPLAY is set and SWAYSOCK or I3SOCK names a socket that answers the
//         i3 IPC's version request within 300 ms; without one, sway's own socket in
//         XDG_RUNTIME_DIR when that sway serves WAYLAND_DISPLAY and answers. Before x11,
//         which would see only XWayland's clients.
//   kwin  WAYLAND_DISPLAY is set and org.kde.KWin answers on the session bus within
//         300 ms. A KWin session has no SWAYSOCK, so sway and kwin do not compete.
//   gnome WAYLAND_DISPLAY is set and XDG_CURRENT_DESKTOP names GNOME. Chosen even while
//         the Shell extension does not answer (one line on standard error says so),
//         never the XWayland-only view of x11.
//   x11   DISPLAY is set. The server need not answer yet: the backend connects once
//         one does, and answers as without a desktop until then.
//   none  always: no windows, no displays, no window server, no applications.
constexpr BackendEntry backends[] = {
#if TOVRIN_BACKEND_SWAY
    {"sway", platform::probeSwayBackend, platform::fillSwayBackend,
     "WAYLAND_DISPLAY and a sway IPC socket that answers"},
#endif
#if TOVRIN_BACKEND_KWIN
    {"kwin", platform::probeKwinBackend, platform::fillKwinBackend,
     "WAYLAND_DISPLAY and org.kde.KWin on the session bus"},
#endif
#if TOVRIN_BACKEND_GNOME
    {"gnome", platform::probeGnomeBackend, platform::fillGnomeBackend,
     "WAYLAND_DISPLAY and GNOME in XDG_CURRENT_DESKTOP"},
#endif
#if TOVRIN_BACKEND_X11
    {"x11", platform::probeX11Backend, platform::fillX11Backend, "DISPLAY"},
#endif
    {"none", always, fillNoDesktop, ""},
};

std::string knownNames(std::span<const BackendEntry> table) {
  std::string names;
  for (const BackendEntry& entry : table) {
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

}  // namespace

std::span<const BackendEntry> backendTable() {
  return backends;
}

const BackendEntry& chooseBackend(std::span<const BackendEntry> table, std::string_view requested,
                                  std::string& diagnostic) {
  if (!requested.empty()) {
    for (const BackendEntry& entry : table) {
      if (entry.name != requested) continue;
      // Said once at start, so that a forced backend on the wrong desktop is not silent.
      if (&entry != &table.back() && !entry.probe()) {
        diagnostic = "TOVRIN_BACKEND=" + std::string(requested) +
                     ": its desktop does not answer (" + entry.name + " needs " + entry.needs +
                     "); answering as without a desktop until it does";
      }
      return entry;
    }
    diagnostic = "TOVRIN_BACKEND names no backend of this build (" + knownNames(table) + "): \"" +
                 std::string(requested) + "\"; choosing one";
  }
  for (const BackendEntry& entry : table.first(table.size() - 1)) {
    if (entry.probe()) return entry;
  }
  return table.back();
}

Backend makeBackend(double resyncIntervalSeconds, std::string_view requested,
                    std::string& diagnostic) {
  Backend backend;
  auto dispatch = std::make_unique<platform::AsioDispatch>();
  const BackendStart start{dispatch->mainContext(), resyncIntervalSeconds};
  backend.dispatch = std::move(dispatch);
  platform::fillNoneBackend(backend);
  const BackendEntry& entry = chooseBackend(backendTable(), requested, diagnostic);
  entry.fill(backend, start);
  backend.name = entry.name;
  return backend;
}

}  // namespace tovrin
