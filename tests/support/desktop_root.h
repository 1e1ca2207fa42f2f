#pragma once
// The Debian 13 root of the newer desktops (scripts/desktop-root.sh), for fixtures that
// run a compositor inside it with chroot. An environment variable names the root a test
// program should use; without it the machine's own compositor runs.

#include <optional>
#include <string>

namespace tovrin::testing {

// The root named by the environment variable `variable`; nothing when it is unset or empty.
std::optional<std::string> requestedDesktopRoot(const char* variable);

// Why a compositor cannot run inside `root` here; empty when it can.
std::string desktopRootUnusable(const std::string& root);

// For a test program's main: when `variable` names a root that cannot be used, prints why
// and gives the status that tells ctest the program was skipped (77); else 0.
int skipWithoutDesktopRoot(const char* variable);

}  // namespace tovrin::testing
