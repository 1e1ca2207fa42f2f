#pragma once
// The backend for a machine without a desktop: no window list, no displays, no window
// server, no application, nothing counted, nothing allowed. A complete platform of its
// own, not a stub, and the answers every other backend starts from.

#include "helper/platform/backend.h"

namespace tovrin::platform {

// Fills every service of `backend` but the dispatch.
void fillNoneBackend(Backend& backend);

}  // namespace tovrin::platform
