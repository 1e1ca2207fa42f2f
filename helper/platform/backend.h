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

namespace asio {
class io_context;
}

namespace tovrin::platform {

struct Backend {
  std::string name;  // the name of the backend table's entry that filled it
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

// What a backend's fill function is handed at start.
struct BackendStart {
  asio::io_context& mainLoop;  // the main queue's loop, for the backend's own sources
  // A desktop backend retries a lost or absent server this often.
  double resyncIntervalSeconds = 5.0;
};

// One entry of the backend table. `probe` is cheap and never blocks beyond a short
// bounded connect; `fill` replaces the services the backend has in a `Backend` that
// already holds the no-desktop answers and the dispatch.
struct BackendEntry {
  const char* name;
  bool (*probe)();
  void (*fill)(Backend& backend, const BackendStart& start);
  // What the probe looks for, for the hint when a backend forced by name fails it.
  const char* needs;
};

}  // namespace tovrin::platform
