#pragma once
// A desktop's window-server functions with the screen-capture answer taken from a
// PipeWire screen-cast watch: for the desktops whose screen sharing goes through the
// desktop portal and PipeWire.

#include "helper/platform/window_server.h"

#include <memory>

namespace asio {
class io_context;
}

namespace tovrin::platform::pipewire {

// Wraps `desktop`: its functions, with isScreenWatcherPresent answered by a watch made
// now on `mainLoop` (main thread) and kept for the life of the process.
std::unique_ptr<WindowServerLoader> withScreenCastWatch(std::unique_ptr<WindowServerLoader> desktop,
                                                        asio::io_context& mainLoop);

}  // namespace tovrin::platform::pipewire
