#pragma once
// The services every Linux desktop backend shares: the folder icon, the defaults suite
// file, the session-bus notification, /proc process information, the pidfd parent watch.

#include "helper/platform/backend.h"

namespace tovrin::platform {

// Replaces those services of `backend`; the parent watch reports to its main queue.
void fillLinuxServices(Backend& backend);

}  // namespace tovrin::platform
