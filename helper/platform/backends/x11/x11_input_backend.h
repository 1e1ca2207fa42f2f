#pragma once
// The input, permission and process services of the X11 desktop backend.

#include "helper/platform/backend.h"

#include <string>

namespace tovrin::platform::x11 {

// Replaces the input source, the process activity, the permissions and the process
// information of `backend` with the desktop's. They answer as without a desktop while
// `displayName` does not answer, and connect again once per `reconnectSeconds` after
// it went away.
void fillX11InputServices(Backend& backend, const std::string& displayName,
                          double reconnectSeconds);

}  // namespace tovrin::platform::x11
