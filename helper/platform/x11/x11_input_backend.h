#pragma once
// The input, permission and process services of the X11 desktop backend.

#include "helper/platform/backend.h"

#include <string>

namespace tovrin::platform::x11 {

// Replaces the input source, the process activity, the permissions and the process
// information of `backend` with the desktop's when `displayName` answers; false, and
// `backend` untouched, when it does not.
bool fillX11InputServices(Backend& backend, const std::string& displayName);

}  // namespace tovrin::platform::x11
