#pragma once
// A watch of the user's PipeWire for screen casts: it follows the video source nodes
// the registry announces and hears each one's state, on the main loop (the PipeWire
// loop's descriptor is waited on there, so nothing wakes while nothing changes). The
// sample reads what the watch last heard and costs no round trip. Main thread only.

#include <chrono>
#include <memory>

struct pw_loop;
struct pw_context;

namespace asio {
class io_context;
}

namespace tovrin::platform::pipewire {

class ScreenCastWatch {
 public:
  // Connects at once when a PipeWire answers; without one the watch is off and a
  // connection is tried again at most every `retryInterval`, when sampled. Until a
  // PipeWire socket is first there, libpipewire is not started at all.
  explicit ScreenCastWatch(
      asio::io_context& mainLoop,
      std::chrono::steady_clock::duration retryInterval = std::chrono::seconds(5));
  ~ScreenCastWatch();
  ScreenCastWatch(const ScreenCastWatch&) = delete;
  ScreenCastWatch& operator=(const ScreenCastWatch&) = delete;

  // True while a screen-cast node is running, as last heard; false while off.
  bool capturing();

  // Whether the watch holds a connection now.
  bool connected() const { return connection_ != nullptr; }

  struct Connection;

 private:
  void connect();
  void onReady();

  asio::io_context& mainLoop_;
  std::chrono::steady_clock::duration retryInterval_;
  std::chrono::steady_clock::time_point lastAttempt_;
  pw_loop* loop_ = nullptr;  // made with the first connection, kept
  pw_context* context_ = nullptr;
  std::unique_ptr<Connection> connection_;
};

}  // namespace tovrin::platform::pipewire
