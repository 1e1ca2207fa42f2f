#pragma once
// Connections of the helper's own to the Wayland compositor, for what the i3 IPC does
// not tell: which protocols the compositor offers, when the user went idle (the
// ext-idle-notify-v1 protocol where offered, else the older KDE idle protocol that
// sway 1.7 offers), and when the outputs changed (sway 1.7 sends no output event).
// Every round trip waits a bounded time; events are read without waiting when asked.
// Each connection is used by one thread at a time.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;

namespace tovrin::platform::wayland {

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

// Tells when the outputs changed: one added or removed, or one whose mode, scale,
// transform or place in the layout changed (the wl_output and xdg-output events, each
// set closed by a done).
class OutputWatch {
 public:
  // Nothing without a compositor.
  static std::unique_ptr<OutputWatch> open(std::chrono::milliseconds timeout);
  ~OutputWatch();
  OutputWatch(const OutputWatch&) = delete;
  OutputWatch& operator=(const OutputWatch&) = delete;

  // Readable when the compositor sent something; the connection owns it.
  int fileDescriptor() const;

  enum class Read { nothing, changed, lost };
  // Takes what the compositor sent, without waiting: whether the outputs changed since
  // the last call, or the connection is lost.
  Read read();

  struct State;

 private:
  explicit OutputWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tovrin::platform::wayland
