#include "helper/platform/backends/x11/x11_atoms.h"

#include <array>

namespace tovrin::platform::x11 {

DesktopAtoms DesktopAtoms::intern(xcb_connection_t* connection) {
  // In the order of the fields.
  static constexpr std::array names{
      "WM_STATE",
      "_NET_ACTIVE_WINDOW",
      "_NET_CURRENT_DESKTOP",
      "_NET_CLIENT_LIST",
      "_NET_SUPPORTING_WM_CHECK",
      "_NET_WM_PID",
      "_NET_WM_WINDOW_OPACITY",
      "_NET_WM_WINDOW_TYPE",
      "_NET_WM_WINDOW_TYPE_DESKTOP",
      "_NET_WM_WINDOW_TYPE_DOCK",
      "_NET_WM_WINDOW_TYPE_NOTIFICATION",
      "_NET_WM_WINDOW_TYPE_POPUP_MENU",
      "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
      "_NET_WM_WINDOW_TYPE_TOOLTIP",
      "_NET_WM_WINDOW_TYPE_COMBO",
      "_NET_WM_WINDOW_TYPE_DND",
      "_NET_WM_STATE",
      "_NET_WM_STATE_FULLSCREEN",
      "_NET_WM_STATE_ABOVE",
      "_NET_WM_STATE_HIDDEN",
      "_NET_WM_STATE_MAXIMIZED_VERT",
      "_NET_WM_STATE_MAXIMIZED_HORZ",
      "_NET_WM_DESKTOP",
      "EDID",
      "UTF8_STRING",
  };
  static_assert(sizeof(DesktopAtoms) == names.size() * sizeof(xcb_atom_t));
  std::vector<xcb_atom_t> atoms = internAtoms(connection, names);
  DesktopAtoms result{};
  auto* fields = reinterpret_cast<xcb_atom_t*>(&result);
  for (std::size_t i = 0; i < atoms.size(); ++i) fields[i] = atoms[i];
  return result;
}

}  // namespace tovrin::platform::x11
