#pragma once
// The process-wide instances, created once by the wiring and handed to `execute` and
// the start-up sequence. Each subsystem adds its instance here.

#include "helper/apps/app_directory.h"
#include "helper/apps/frontmost_tracker.h"
#include "helper/fullscreen/capture_monitor.h"
#include "helper/fullscreen/dock_frame_cache.h"
#include "helper/fullscreen/fullscreen_monitor.h"
#include "helper/fullscreen/sky_light.h"
#include "helper/icon/app_icon_changes.h"
#include "helper/input/input_poller.h"
#include "helper/input/on_first_use.h"
#include "helper/input/responsible_pid_lookup.h"
#include "helper/platform/clock.h"
#include "helper/platform/display_source.h"
#include "helper/platform/permissions.h"
#include "helper/platform/process_info.h"
#include "helper/platform/queues.h"
#include "helper/platform/window_source.h"
#include "helper/platform/workspace_events.h"
#include "helper/protocol/line_writer.h"
#include "helper/protocol/settings.h"
#include "helper/windows/display_cache.h"
#include "helper/windows/poller.h"

namespace tovrin {

struct Instances {
  const HelperSettings& settings;
  LineSink& output;
  platform::Dispatch& dispatch;
  const platform::Clock& clock;
  // Input activity: the poller and the permission queue come to life on first use.
  OnFirstUse<InputPoller>& inputPoller;
  OnFirstUse<platform::Queue>& permissionQueue;
  platform::Permissions& permissions;
  platform::ProcessInfo& processInfo;
  ResponsiblePidLookup& responsiblePidFunction;
  // Windows, displays and applications: main queue only, no locks.
  platform::WindowSource& windowSource;
  platform::DisplaySource& displaySource;
  AppDirectory& apps;
  FrontmostTracker& frontmost;
  DisplayCache& displayCache;
  // App icon: changes run on the icon queue, made on first use.
  icon::AppIconChanges& appIcon;
  // Fullscreen, screen capture and pushed snapshots: main queue only, no locks.
  SkyLight& skyLight;
  DockFrameCache& dockFrame;
  CaptureMonitor& capture;
  FullscreenMonitor& fullscreen;
  Poller& poller;
  platform::WorkspaceEvents& workspace;
};

}  // namespace tovrin
