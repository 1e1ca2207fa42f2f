#pragma once
// Workspace notifications from the X desktop's state after each update: a launch when a
// process first owns a managed window, an activation when the active window moves to
// another process (or back to the same one after a spell without an active window that
// lasted, or that the frontmost query answered), a termination when the process of an
// application seen before exits (a pidfd per application, waited on in the main loop),
// a space change when the current desktop changes. Handlers run on the main loop,
// posted in detection order, never inside the desktop's own update.

#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/shared/linux/application_events.h"
#include "helper/platform/workspace_events.h"

#include <functional>
#include <optional>

namespace asio {
class io_context;
}

namespace tovrin::platform::x11 {

class X11WorkspaceEvents final : public WorkspaceEvents {
 public:
  using Identify = ApplicationEvents::Identify;
  using Now = ApplicationEvents::Now;  // monotonic seconds
  X11WorkspaceEvents(asio::io_context& mainLoop, Identify identify, Now now = steadySeconds)
      : events_(mainLoop, std::move(identify), lastingNoActiveWindowSeconds, std::move(now)) {}

  void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) override {
    events_.addObserver(kind, std::move(handler));
  }

  // Compares the desktop with the last update and posts what changed.
  void update(const DesktopState& state);
  // The frontmost query has answered that there is no frontmost application: whatever
  // becomes active next is reported, the application it was before included.
  void noFrontmostAnswered() { events_.noFrontmostAnswered(); }

  // The window manager passes through "no active window" between two windows; a spell
  // shorter than this is that passage, a longer one a real absence.
  static constexpr double lastingNoActiveWindowSeconds = 0.5;
  static double steadySeconds() { return ApplicationEvents::steadySeconds(); }

 private:
  ApplicationEvents events_;
};

}  // namespace tovrin::platform::x11
