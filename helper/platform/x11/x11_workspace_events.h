#pragma once
// Workspace notifications from the X desktop's state after each update: a launch when a
// process first owns a managed window, an activation when the active window moves to
// another process (or back to the same one after a spell without an active window that
// lasted, or that the frontmost query answered), a termination when the process of an
// application seen before exits (a pidfd per application, waited on in the main loop),
// a space change when the current desktop changes. Handlers run on the main loop,
// posted in detection order, never inside the desktop's own update.

#include "helper/platform/workspace_events.h"
#include "helper/platform/x11/x11_desktop.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tovrin::platform::x11 {

class X11WorkspaceEvents final : public WorkspaceEvents {
 public:
  using Identify = std::function<std::optional<RunningApplication>(pid_t)>;
  using Now = std::function<double()>;  // monotonic seconds
  X11WorkspaceEvents(asio::io_context& mainLoop, Identify identify, Now now = steadySeconds);
  ~X11WorkspaceEvents() override;

  void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) override;

  // Compares the desktop with the last update and posts what changed.
  void update(const DesktopState& state);
  // The frontmost query has answered that there is no frontmost application: whatever
  // becomes active next is reported, the application it was before included.
  void noFrontmostAnswered() { noneAnswered_ = true; }

  // The window manager passes through "no active window" between two windows; a spell
  // shorter than this is that passage, a longer one a real absence.
  static constexpr double lastingNoActiveWindowSeconds = 0.5;
  static double steadySeconds();

 private:
  struct Seen {
    RunningApplication identity;  // kept for the termination, when /proc has nothing left
    std::shared_ptr<asio::posix::stream_descriptor> exit;
  };

  void see(pid_t pid, const RunningApplication& identity);
  void exited(pid_t pid);
  void post(WorkspaceEventKind kind, std::optional<RunningApplication> application);

  asio::io_context& mainLoop_;
  Identify identify_;
  Now now_;
  std::multimap<WorkspaceEventKind, WorkspaceHandler> handlers_;
  std::unordered_map<pid_t, Seen> seen_;
  pid_t lastActive_ = 0;
  std::optional<double> noneSince_;  // since when no window has been active
  bool noneAnswered_ = false;
  std::optional<std::uint32_t> lastDesktop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovrin::platform::x11
