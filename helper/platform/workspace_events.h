#pragma once
// Workspace notifications: application launches, activations, terminations and
// active-space changes, delivered on the main queue.

#include "helper/platform/applications.h"

#include <functional>
#include <optional>

namespace tovrin::platform {

enum class WorkspaceEventKind {
  didLaunchApplication,
  didActivateApplication,
  didTerminateApplication,
  activeSpaceDidChange
};

// The application the notification is about; nothing when the notification carries
// none (always nothing for space changes).
using WorkspaceHandler = std::function<void(const std::optional<RunningApplication>&)>;

class WorkspaceEvents {
 public:
  virtual ~WorkspaceEvents() = default;
  // Registers a handler for one kind of notification for the life of the process.
  // Handlers run on the main queue, in the order the notifications were posted.
  virtual void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) = 0;
};

}  // namespace tovrin::platform
