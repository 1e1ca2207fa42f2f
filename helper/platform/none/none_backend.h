#pragma once
// The backend for a machine without a desktop: every query answers as its failure
// row says. A complete platform of its own, not a stub.

#include "helper/platform/backend.h"

namespace tovrin::platform {

// Fills the desktop services of `backend` (dispatch and parent watch are left alone).
void fillNoneBackend(Backend& backend);

}  // namespace tovrin::platform
