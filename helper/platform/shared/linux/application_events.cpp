#include "helper/platform/shared/linux/application_events.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <chrono>

namespace tovrin::platform {

ApplicationEvents::ApplicationEvents(asio::io_context& mainLoop, Identify identify,
                                     double lastingAbsenceSeconds, Now now)
    : mainLoop_(mainLoop),
      identify_(std::move(identify)),
      lastingAbsenceSeconds_(lastingAbsenceSeconds),
      now_(std::move(now)),
      exits_(mainLoop) {}

ApplicationEvents::~ApplicationEvents() {
  *alive_ = false;
}

double ApplicationEvents::steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ApplicationEvents::addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) {
  handlers_.emplace(kind, std::move(handler));
}

void ApplicationEvents::post(WorkspaceEventKind kind,
                             std::optional<RunningApplication> application) {
  asio::post(mainLoop_, [this, alive = alive_, kind, application = std::move(application)] {
    if (!*alive) return;
    auto [first, last] = handlers_.equal_range(kind);
    for (auto it = first; it != last; ++it) it->second(application);
  });
}

void ApplicationEvents::see(pid_t pid, const RunningApplication& identity) {
  seen_[pid] = identity;
  const bool watched = exits_.watch(pid, [this, pid] {
    auto found = seen_.find(pid);
    if (found == seen_.end()) return;
    RunningApplication gone = found->second;
    seen_.erase(found);
    if (lastActive_ == pid) lastActive_ = 0;
    post(WorkspaceEventKind::didTerminateApplication, gone);
  });
  if (!watched) {
    // Gone already: it still ends, once.
    seen_.erase(pid);
    post(WorkspaceEventKind::didTerminateApplication, identity);
  }
}

void ApplicationEvents::update(const DesktopActivity& activity) {
  for (pid_t pid : activity.applicationPids) {
    if (pid <= 0 || seen_.contains(pid)) continue;
    std::optional<RunningApplication> identity = identify_(pid);
    if (!identity) continue;  // exited before it could be looked at
    // Applications already there when the desktop was first read are not announced.
    if (!activity.initial) post(WorkspaceEventKind::didLaunchApplication, identity);
    see(pid, *identity);
  }

  if (activity.initial) {
    lastActive_ = activity.activePid;
    noneSince_.reset();
    if (activity.activePid <= 0) noneSince_ = now_();
    noneAnswered_ = false;
  } else if (activity.activePid <= 0) {
    if (!noneSince_) noneSince_ = now_();
  } else {
    // Back to the same process counts only after a real absence, not the window
    // manager's passage through none between two of its windows.
    const bool absent =
        noneAnswered_ || (noneSince_ && now_() - *noneSince_ >= lastingAbsenceSeconds_);
    if (activity.activePid == lastActive_ && !absent) {
      noneSince_.reset();
      noneAnswered_ = false;
    } else if (std::optional<RunningApplication> identity = identify_(activity.activePid)) {
      // Taken only once it is known as an application, so that a later update that
      // knows it still reports it.
      lastActive_ = activity.activePid;
      noneSince_.reset();
      noneAnswered_ = false;
      if (!seen_.contains(activity.activePid)) {
        // Active before the desktop lists its window: it launched first.
        post(WorkspaceEventKind::didLaunchApplication, identity);
        see(activity.activePid, *identity);
      }
      post(WorkspaceEventKind::didActivateApplication, identity);
    }
  }

  if (activity.space) {
    if (!activity.initial && lastSpace_ && *lastSpace_ != *activity.space) {
      post(WorkspaceEventKind::activeSpaceDidChange, std::nullopt);
    }
    lastSpace_ = activity.space;
  }
}

}  // namespace tovrin::platform
