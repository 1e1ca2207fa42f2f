#pragma once
// The Linux desktop backend: windows, displays, window-server queries, applications
// and workspace events from one X connection on the main loop.

#include "helper/platform/backend.h"

#include <asio/io_context.hpp>
#include <string>

namespace tovrin::platform {

// Fills the desktop services of `backend` for the display `displayName` (dispatch and
// parent watch are left alone). Works, answering as without a desktop, while no server
// answers on that display, and connects once one does.
void fillX11Backend(Backend& backend, asio::io_context& mainLoop, const std::string& displayName,
                    double resyncIntervalSeconds);

}  // namespace tovrin::platform
