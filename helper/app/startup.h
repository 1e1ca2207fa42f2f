#pragma once
// The start-up sequence and the pieces of it that belong to the frame.

#include "helper/platform/parent_watch.h"

#include <string_view>

namespace tovrin {

// "tovrin-helper: " + message + newline on standard error, one write, result ignored.
void logDiagnostic(std::string_view message);

// Ends the process with exit(0) when the parent goes away; no watch when the parent
// is already init.
void watchParent(platform::ProcessExitWatch& watch);

// The program: parses `argv`, says hello, starts everything and serves the main loop.
int runHelper(int argc, char** argv);

}  // namespace tovrin
