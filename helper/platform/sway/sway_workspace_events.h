#pragma once
// Workspace notifications from the compositor's mirror after each change: a launch for
// a process's first view after the helper started, an activation when the focus moves
// to another process's view (and again when it comes back after a lasting spell with
// no focused view), a termination when the process of an application seen before
// exits (a pidfd per application, waited on in the main loop), a space change when
// the focused workspace changes. Handlers run on the main loop, posted in detection
// order, never inside the mirror's own update.

#include "helper/platform/sway/sway_tree.h"
#include "helper/platform/workspace_events.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tovrin::platform::sway {

class SwayWorkspaceEvents final : public WorkspaceEvents {
 public:
  using Identify = std::function<std::optional<RunningApplication>(pid_t)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  SwayWorkspaceEvents(asio::io_context& mainLoop, Identify identify,
                      Clock clock = std::chrono::steady_clock::now);
  ~SwayWorkspaceEvents() override;

  void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) override;

  // Compares the mirror with the last update and posts what changed.
  void update(const SwayTree& tree, bool initial);

  // Without a focused view for this long, the next focused view is an activation even
  // when it belongs to the process that had the focus before.
  static constexpr std::chrono::milliseconds lastingUnfocusedSpell{1000};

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
  Clock clock_;
  std::multimap<WorkspaceEventKind, WorkspaceHandler> handlers_;
  std::unordered_map<pid_t, Seen> seen_;
  pid_t lastActive_ = 0;
  std::optional<std::chrono::steady_clock::time_point> unfocusedSince_;
  std::int64_t lastWorkspace_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovrin::platform::sway
