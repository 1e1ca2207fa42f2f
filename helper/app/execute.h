#pragma once
// Dispatch: where and in which order each command's work runs.

#include "helper/app/instances.h"
#include "helper/protocol/command.h"
#include "helper/protocol/pong_line.h"

#include <string>

namespace tovrin {

// Runs on the main queue for every valid command, one at a time, in arrival order.
void execute(const Command& command, Instances& instances);

// The quit sequence; ends the process with status 0 and never returns.
[[noreturn]] void quit(Instances& instances);

}  // namespace tovrin
