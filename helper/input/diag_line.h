#pragma once
// The "diag" reply: who the helper is, who started it and who answers for it.

#include "helper/input/responsible_pid_lookup.h"
#include "helper/platform/process_info.h"

#include <cstdint>
#include <string>

namespace tovrin {

// All eight keys always present; the responsible pid and path are null together when
// there is no responsible process, and a path is null when it cannot be read.
std::string diagLine(std::int64_t id, platform::ProcessInfo& process,
                     ResponsiblePidLookup& responsible);

}  // namespace tovrin
