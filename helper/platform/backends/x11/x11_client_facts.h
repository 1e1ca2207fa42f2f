#pragma once
// What the window list tells of a client window, read from its properties: the kind
// its _NET_WM_WINDOW_TYPE names, its _NET_WM_STATE, opacity, desktop, class and claimed
// pid. The questions of many clients go out before any answer is read.

#include "helper/platform/backends/x11/x11_atoms.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tovrin::platform::x11 {

enum class WindowKind { normal, desktop, dock, notification, popup };

struct ClientFacts {
  pid_t pid = 0;  // 0 when neither X-Resource nor _NET_WM_PID names one
  double alpha = 1.0;
  WindowKind kind = WindowKind::normal;
  bool above = false;
  bool fullscreen = false;
  bool hidden = false;
  bool maximized = false;                // in either direction
  std::optional<std::uint32_t> desktop;  // 0xffffffff: on every desktop
  std::string wmClass;                   // the class part of WM_CLASS
};

// The layer a window is reported at: 0 for ordinary (and fullscreen) windows,
// 3 for keep-above windows, 20 for docks and panels, 25 for notifications, 101 for
// menus, tooltips and drag icons. Desktop windows are never listed.
std::int64_t layerOf(const ClientFacts& facts);

// The kind of the first type in `types` that has one; normal when none has.
WindowKind kindOf(const DesktopAtoms& atoms, std::span<const xcb_atom_t> types);

struct FactsQuestions {
  xcb_get_property_cookie_t opacity, type, state, desktop, pid, wmClass;
};
FactsQuestions askFacts(xcb_connection_t* connection, const DesktopAtoms& atoms,
                        xcb_window_t client);
// Everything but the pid is replaced; the claimed _NET_WM_PID is taken only while no
// pid is known, since the server's own answer (X-Resource) is the one to trust.
void readFacts(xcb_connection_t* connection, const DesktopAtoms& atoms,
               const FactsQuestions& questions, ClientFacts& facts);

}  // namespace tovrin::platform::x11
