#pragma once
// The common desktop cases' view of the program's one test Shell (gnome_shell.h): GTK
// applications run by gjs map the windows, and the Shell itself, through JavaScript run
// in it, says where a window is and does what a user does with the mouse (moves a
// window, activates one, switches workspaces).

#include "tests/desktop/desktop_fixture.h"

namespace tovrin::testing {

DesktopFixture& gnomeDesktop();

}  // namespace tovrin::testing
