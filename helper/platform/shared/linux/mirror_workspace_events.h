#pragma once
// The workspace notifications of every backend that mirrors its desktop (see
// ApplicationEvents for what is announced when). The backend says what an update of its
// mirror makes of the desktop's activity; the mirror owner calls `update` after each.

#include "helper/platform/shared/linux/application_events.h"
#include "helper/platform/workspace_events.h"

#include <utility>

namespace asio {
class io_context;
}

namespace tovrin::platform {

template <class State>
class MirrorWorkspaceEvents : public WorkspaceEvents {
 public:
  using Identify = ApplicationEvents::Identify;
  using Now = ApplicationEvents::Now;  // monotonic seconds
  // The owners of managed windows, the active one and the current space in `state`.
  using Activity = DesktopActivity (*)(const State& state);

  MirrorWorkspaceEvents(asio::io_context& mainLoop, Identify identify, double lastingAbsenceSeconds,
                        Activity activity, Now now = ApplicationEvents::steadySeconds)
      : events_(mainLoop, std::move(identify), lastingAbsenceSeconds, std::move(now)),
        activity_(activity) {}

  void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) override {
    events_.addObserver(kind, std::move(handler));
  }

  // Compares the mirror with the last update and posts what changed; what the first
  // reading (`initial`) finds is not news.
  void update(const State& state, bool initial) {
    DesktopActivity activity = activity_(state);
    activity.initial = initial;
    events_.update(activity);
  }

  // The frontmost query has answered that there is no frontmost application: whatever
  // becomes active next is reported, the application it was before included.
  void noFrontmostAnswered() { events_.noFrontmostAnswered(); }

 private:
  ApplicationEvents events_;
  const Activity activity_;
};

}  // namespace tovrin::platform
