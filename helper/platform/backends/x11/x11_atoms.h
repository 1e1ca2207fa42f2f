#pragma once
// The atoms the desktop backend reads, interned once per connection.

#include "helper/platform/backends/x11/x11_connection.h"

namespace tovrin::platform::x11 {

struct DesktopAtoms {
  xcb_atom_t wmState;
  xcb_atom_t activeWindow;
  xcb_atom_t currentDesktop;
  xcb_atom_t clientList;
  xcb_atom_t supportingWmCheck;
  xcb_atom_t wmPid;
  xcb_atom_t windowOpacity;
  xcb_atom_t windowType;
  xcb_atom_t typeDesktop;
  xcb_atom_t typeDock;
  xcb_atom_t typeNotification;
  xcb_atom_t typePopupMenu;
  xcb_atom_t typeDropdownMenu;
  xcb_atom_t typeTooltip;
  xcb_atom_t typeCombo;
  xcb_atom_t typeDnd;
  xcb_atom_t wmStateProperty;  // _NET_WM_STATE
  xcb_atom_t stateFullscreen;
  xcb_atom_t stateAbove;
  xcb_atom_t stateHidden;
  xcb_atom_t stateMaximizedVert;
  xcb_atom_t stateMaximizedHorz;
  xcb_atom_t wmDesktop;
  xcb_atom_t edid;
  xcb_atom_t utf8String;

  static DesktopAtoms intern(xcb_connection_t* connection);
};

}  // namespace tovrin::platform::x11
