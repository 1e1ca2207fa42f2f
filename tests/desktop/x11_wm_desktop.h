#pragma once
// The test desktop under one X11 window manager: Xvfb with two monitors, a session bus
// and that manager (start-desktop.sh). Under ctest the desktop is the one its setup test
// started (its env file under TOVRIN_WM_STATE_ROOT/NAME); a program run on its own starts
// each desktop on first use and stops them all at its end.

#include "tests/desktop/desktop_fixture.h"

#include <string>

namespace tovrin::testing {

// The desktop of that window manager, created on first use and kept for the process.
DesktopFixture& x11WindowManagerDesktop(const std::string& windowManager);

}  // namespace tovrin::testing
