#include "helper/platform/x11/x11_workspace_events.h"

#include <asio/post.hpp>

#include <chrono>

#include <sys/syscall.h>
#include <unistd.h>

namespace tovrin::platform::x11 {

X11WorkspaceEvents::X11WorkspaceEvents(asio::io_context& mainLoop, Identify identify, Now now)
    : mainLoop_(mainLoop), identify_(std::move(identify)), now_(std::move(now)) {}

double X11WorkspaceEvents::steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

X11WorkspaceEvents::~X11WorkspaceEvents() {
  *alive_ = false;
  for (auto& [pid, seen] : seen_) seen.exit->cancel();
}

void X11WorkspaceEvents::addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) {
  handlers_.emplace(kind, std::move(handler));
}

void X11WorkspaceEvents::post(WorkspaceEventKind kind,
                              std::optional<RunningApplication> application) {
  asio::post(mainLoop_, [this, alive = alive_, kind, application = std::move(application)] {
    if (!*alive) return;
    auto [first, last] = handlers_.equal_range(kind);
    for (auto it = first; it != last; ++it) it->second(application);
  });
}

void X11WorkspaceEvents::see(pid_t pid, const RunningApplication& identity) {
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    // Gone already: it still ends, once.
    seen_.erase(pid);
    post(WorkspaceEventKind::didTerminateApplication, identity);
    return;
  }
  auto exit = std::make_shared<asio::posix::stream_descriptor>(mainLoop_, fd);
  seen_[pid] = Seen{identity, exit};
  // A pidfd turns readable when the process exits.
  exit->async_wait(asio::posix::stream_descriptor::wait_read,
                   [this, alive = alive_, pid, exit](const std::error_code& error) {
                     if (!*alive || error) return;
                     auto found = seen_.find(pid);
                     if (found == seen_.end() || found->second.exit != exit) return;
                     exited(pid);
                   });
}

void X11WorkspaceEvents::exited(pid_t pid) {
  auto found = seen_.find(pid);
  if (found == seen_.end()) return;
  RunningApplication identity = found->second.identity;
  seen_.erase(found);  // closes the pidfd
  if (lastActive_ == pid) lastActive_ = 0;
  post(WorkspaceEventKind::didTerminateApplication, identity);
}

void X11WorkspaceEvents::update(const DesktopState& state) {
  for (pid_t pid : state.managedPids) {
    if (seen_.contains(pid)) continue;
    std::optional<RunningApplication> identity = identify_(pid);
    if (!identity) continue;  // exited before it could be looked at
    // Applications already there when the desktop was first read are not announced.
    if (!state.initial) post(WorkspaceEventKind::didLaunchApplication, identity);
    see(pid, *identity);
  }

  if (state.initial) {
    lastActive_ = state.activePid;
    noneSince_.reset();
    if (state.activePid <= 0) noneSince_ = now_();
    noneAnswered_ = false;
  } else if (state.activePid <= 0) {
    if (!noneSince_) noneSince_ = now_();
  } else {
    // Back to the same process counts only after a real absence, not the window
    // manager's passage through none between two of its windows.
    bool absent =
        noneAnswered_ || (noneSince_ && now_() - *noneSince_ >= lastingNoActiveWindowSeconds);
    if (state.activePid == lastActive_ && !absent) {
      noneSince_.reset();
      noneAnswered_ = false;
    } else if (std::optional<RunningApplication> identity = identify_(state.activePid)) {
      // Taken only once it is known as an application, so that a later update that
      // knows it still reports it.
      lastActive_ = state.activePid;
      noneSince_.reset();
      noneAnswered_ = false;
      if (!seen_.contains(state.activePid)) {
        // Active before the window manager's list names its window: it launched first.
        post(WorkspaceEventKind::didLaunchApplication, identity);
        see(state.activePid, *identity);
      }
      post(WorkspaceEventKind::didActivateApplication, identity);
    }
  }

  if (state.currentDesktop) {
    if (!state.initial && lastDesktop_ && *lastDesktop_ != *state.currentDesktop) {
      post(WorkspaceEventKind::activeSpaceDidChange, std::nullopt);
    }
    lastDesktop_ = state.currentDesktop;
  }
}

}  // namespace tovrin::platform::x11
