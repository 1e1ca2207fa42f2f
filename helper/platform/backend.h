#pragma once
// Every platform service the helper's logic talks to, filled by one backend at start.

#include "helper/platform/applications.h"
#include "helper/platform/defaults_suite.h"
#include "helper/platform/display_source.h"
#include "helper/platform/distributed_notifications.h"
#include "helper/platform/icon_service.h"
#include "helper/platform/input_source.h"
#include "helper/platform/parent_watch.h"
#include "helper/platform/permissions.h"
#include "helper/platform/process_activity.h"
#include "helper/platform/process_info.h"
#include "helper/platform/queues.h"
#include "helper/platform/window_server.h"
#include "helper/platform/window_source.h"
#include "helper/platform/workspace_events.h"

#include <memory>
#include <string>

namespace tovrin::platform {

struct Backend {
  std::string name;  // "linux" or "none"
  std::unique_ptr<Dispatch> dispatch;
  std::unique_ptr<ProcessExitWatch> parentWatch;
  std::unique_ptr<WindowSource> windows;
  std::unique_ptr<DisplaySource> displays;
  std::unique_ptr<WindowServerLoader> windowServer;
  std::unique_ptr<Applications> applications;
  std::unique_ptr<WorkspaceEvents> workspace;
  std::unique_ptr<InputSource> input;
  std::unique_ptr<ProcessActivity> activity;
  std::unique_ptr<Permissions> permissions;
  std::unique_ptr<ProcessInfo> processInfo;
  // App icon: the folder icon, the suite shared with the Dock tile, the notification.
  std::unique_ptr<IconService> icons;
  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<DistributedNotifications> notifications;
};

// The desktop backend when a display is named (DISPLAY), else the one that answers as
// the failure rows say (no window list, no displays, no library, no application).
// The desktop backend retries a lost or absent server every `resyncIntervalSeconds`.
Backend makeBackend(double resyncIntervalSeconds = 5.0);

}  // namespace tovrin::platform
