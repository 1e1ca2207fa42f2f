#pragma once
// The test desktop for a test program: the one ctest started (its env file), or, when
// the program runs on its own, one started here and stopped at the end. Either way
// DISPLAY and DBUS_SESSION_BUS_ADDRESS are set in this process, so children inherit them.

#include <string>

namespace tovrin::testing {

// Registers the gtest environment that brings the desktop up and down.
void useTestDesktop();

// Starts a desktop of its own in `stateDirectory` (for tests that kill the server);
// returns its DISPLAY, or empty on failure. This process's environment is left alone.
std::string startPrivateDesktop(const std::string& stateDirectory);
void stopPrivateDesktop(const std::string& stateDirectory);

// Runs a shell command, true when it exits 0.
bool run(const std::string& command);

}  // namespace tovrin::testing
