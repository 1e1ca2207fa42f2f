#pragma once
// A connection of the helper's own to the Wayland compositor, for what the i3 IPC does
// not tell: which protocols the compositor offers, and when the user went idle (the
// ext-idle-notify-v1 protocol where offered, else the older KDE idle protocol that
// sway 1.7 offers). Every round trip waits a bounded time; events are read without
// waiting when asked. One thread at a time.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;

namespace tovrin::platform::sway {

// The names of the compositor's globals; nothing when it does not answer in time.
std::optional<std::vector<std::string>> waylandGlobals(std::chrono::milliseconds timeout);

class CompositorIdle {
 public:
  // Nothing without a compositor or without an idle protocol. `threshold` is the idle
  // notification's timeout: the time is known to within it.
  static std::unique_ptr<CompositorIdle> open(std::chrono::milliseconds threshold,
                                              std::chrono::milliseconds timeout);
  ~CompositorIdle();
  CompositorIdle(const CompositorIdle&) = delete;
  CompositorIdle& operator=(const CompositorIdle&) = delete;

  // Seconds since the user was last active: 0 while active within the threshold;
  // nothing once the connection is lost. Reads the compositor's notifications at most
  // four times a second.
  std::optional<double> secondsIdle();

  struct State;

 private:
  explicit CompositorIdle(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tovrin::platform::sway
