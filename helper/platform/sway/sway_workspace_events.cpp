#include "helper/platform/sway/sway_workspace_events.h"

#include <asio/post.hpp>

#include <sys/syscall.h>
#include <unistd.h>

namespace tovrin::platform::sway {

SwayWorkspaceEvents::SwayWorkspaceEvents(asio::io_context& mainLoop, Identify identify, Clock clock)
    : mainLoop_(mainLoop), identify_(std::move(identify)), clock_(std::move(clock)) {}

SwayWorkspaceEvents::~SwayWorkspaceEvents() {
  *alive_ = false;
  for (auto& [pid, seen] : seen_) seen.exit->cancel();
}

void SwayWorkspaceEvents::addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) {
  handlers_.emplace(kind, std::move(handler));
}

void SwayWorkspaceEvents::post(WorkspaceEventKind kind,
                               std::optional<RunningApplication> application) {
  asio::post(mainLoop_, [this, alive = alive_, kind, application = std::move(application)] {
    if (!*alive) return;
    auto [first, last] = handlers_.equal_range(kind);
    for (auto it = first; it != last; ++it) it->second(application);
  });
}

void SwayWorkspaceEvents::see(pid_t pid, const RunningApplication& identity) {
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

void SwayWorkspaceEvents::exited(pid_t pid) {
  auto found = seen_.find(pid);
  if (found == seen_.end()) return;
  RunningApplication identity = found->second.identity;
  seen_.erase(found);  // closes the pidfd
  if (lastActive_ == pid) lastActive_ = 0;
  post(WorkspaceEventKind::didTerminateApplication, identity);
}

void SwayWorkspaceEvents::update(const SwayTree& tree, bool initial) {
  for (const auto& [pid, owner] : tree.owners) {
    if (seen_.contains(pid)) continue;
    std::optional<RunningApplication> identity = identify_(pid);
    if (!identity) continue;  // exited before it could be looked at
    // Applications already there when the helper first read the tree are not announced.
    if (!initial) post(WorkspaceEventKind::didLaunchApplication, identity);
    see(pid, *identity);
  }

  auto now = clock_();
  if (initial) {
    lastActive_ = tree.focusedPid;
    unfocusedSince_.reset();
  } else if (tree.focusedPid <= 0) {
    if (!unfocusedSince_) unfocusedSince_ = now;
  } else {
    bool afterSpell = unfocusedSince_ && now - *unfocusedSince_ >= lastingUnfocusedSpell;
    unfocusedSince_.reset();
    if (tree.focusedPid != lastActive_ || afterSpell) {
      lastActive_ = tree.focusedPid;
      if (std::optional<RunningApplication> identity = identify_(tree.focusedPid)) {
        if (!seen_.contains(tree.focusedPid)) see(tree.focusedPid, *identity);
        post(WorkspaceEventKind::didActivateApplication, identity);
      }
    }
  }

  if (tree.focusedWorkspace != 0) {
    if (!initial && lastWorkspace_ != 0 && lastWorkspace_ != tree.focusedWorkspace) {
      post(WorkspaceEventKind::activeSpaceDidChange, std::nullopt);
    }
    lastWorkspace_ = tree.focusedWorkspace;
  }
}

}  // namespace tovrin::platform::sway
