#pragma once
// The process-wide instances, created once by the wiring and handed to `execute` and
// the start-up sequence. An instance is here only when a command or the start-up reads it;
// the wiring keeps the others to itself.

#include "helper/apps/app_directory.h"
#include "helper/apps/frontmost_tracker.h"
#include "helper/fullscreen/fullscreen_monitor.h"
#include "helper/icon/app_icon_changes.h"
#include "helper/input/input_access_reply.h"
#include "helper/input/input_poller.h"
#include "helper/input/on_first_use.h"
#include "helper/input/responsible_pid_lookup.h"
#include "helper/platform/clock.h"
#include "helper/platform/process_info.h"
#include "helper/platform/queues.h"
#include "helper/platform/workspace_events.h"
#include "helper/protocol/line_writer.h"
#include "helper/windows/display_cache.h"
#include "helper/windows/poller.h"

namespace tovrin {

struct Instances {
  LineSink& output;
  const platform::Clock& clock;
  // Input activity: the poller and the permission queue come to life on first use.
  OnFirstUse<InputPoller>& inputPoller;
  InputAccessReplies& inputAccess;
  platform::ProcessInfo& processInfo;
  ResponsiblePidLookup& responsiblePidFunction;
  // Displays and applications: main queue only, no locks.
  AppDirectory& apps;
  FrontmostTracker& frontmost;
  DisplayCache& displayCache;
  // App icon: changes run on the icon queue, made on first use.
  icon::AppIconChanges& appIcon;
  // Fullscreen and screen capture, and pushed snapshots: main queue only, no locks.
  FullscreenMonitor& fullscreen;
  Poller& poller;
  platform::WorkspaceEvents& workspace;
};

}  // namespace tovrin
