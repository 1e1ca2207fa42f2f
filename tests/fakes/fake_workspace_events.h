#pragma once
// Scripted workspace notifications: keeps the registered handlers and posts
// notifications to them on the given queue, as the platform delivers them on the main
// queue.

#include "helper/platform/queues.h"
#include "helper/platform/workspace_events.h"

#include <optional>
#include <utility>
#include <vector>

namespace tovrin::testing {

class FakeWorkspaceEvents final : public platform::WorkspaceEvents {
 public:
  explicit FakeWorkspaceEvents(platform::Queue& queue) : queue_(queue) {}

  // Kinds in the order they were registered.
  std::vector<platform::WorkspaceEventKind> registered;

  void addObserver(platform::WorkspaceEventKind kind, platform::WorkspaceHandler handler) override {
    registered.push_back(kind);
    handlers_.emplace_back(kind, std::move(handler));
  }

  // Queues the notification for every handler of that kind.
  void post(platform::WorkspaceEventKind kind,
            std::optional<platform::RunningApplication> app = std::nullopt) {
    for (auto& [k, handler] : handlers_) {
      if (k == kind) queue_.async([&h = handler, app] { h(app); });
    }
  }

 private:
  platform::Queue& queue_;
  std::vector<std::pair<platform::WorkspaceEventKind, platform::WorkspaceHandler>> handlers_;
};

}  // namespace tovrin::testing
