#pragma once
// The workspace notifications a Linux desktop backend derives from the desktop's state
// after each update, whatever the desktop (X11 window manager, compositor, Shell):
//   launch       a process first owns a managed window after the first update;
//   activation   the active window moves to another process, or back to the same one
//                after a spell without an active window that lasted (or that the
//                frontmost query answered), not the window manager's brief passage
//                through none between two of its windows;
//   termination  the process of an application seen before exits (a pidfd each,
//                waited on in the main loop), once;
//   space        the current desktop or workspace changes.
// Handlers run on the main loop, posted in detection order, never inside the update.

#include "helper/platform/shared/linux/main_loop_exit_watch.h"
#include "helper/platform/workspace_events.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace asio {
class io_context;
}

namespace tovrin::platform {

// What the events are derived from: the desktop as one update left it.
struct DesktopActivity {
  bool initial = false;                // the first reading: what is there is not news
  std::vector<pid_t> applicationPids;  // the owners of managed windows
  pid_t activePid = 0;                 // 0 while no window is active
  std::optional<std::int64_t> space;   // the current desktop, when the desktop says
};

class ApplicationEvents final : public WorkspaceEvents {
 public:
  using Identify = std::function<std::optional<RunningApplication>(pid_t)>;
  using Now = std::function<double()>;  // monotonic seconds
  ApplicationEvents(asio::io_context& mainLoop, Identify identify, double lastingAbsenceSeconds,
                    Now now = steadySeconds);
  ~ApplicationEvents() override;

  void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) override;

  // Compares the desktop with the last update and posts what changed.
  void update(const DesktopActivity& activity);
  // The frontmost query has answered that there is no frontmost application: whatever
  // becomes active next is reported, the application it was before included.
  void noFrontmostAnswered() { noneAnswered_ = true; }

  static double steadySeconds();

 private:
  void see(pid_t pid, const RunningApplication& identity);
  void post(WorkspaceEventKind kind, std::optional<RunningApplication> application);

  asio::io_context& mainLoop_;
  Identify identify_;
  const double lastingAbsenceSeconds_;
  Now now_;
  MainLoopExitWatch exits_;
  std::multimap<WorkspaceEventKind, WorkspaceHandler> handlers_;
  // Kept for the termination, when /proc has nothing left to tell.
  std::unordered_map<pid_t, RunningApplication> seen_;
  pid_t lastActive_ = 0;
  std::optional<double> noneSince_;  // since when no window has been active
  bool noneAnswered_ = false;
  std::optional<std::int64_t> lastSpace_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovrin::platform
