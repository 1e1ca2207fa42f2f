#pragma once
// The "setAppIcon" command: each change runs on the serial icon queue, one at a time
// in the order received, and answers with one "appIcon" line, in the same order, once
// the plug-in has been told (DockTileAnnouncer).

#include "helper/icon/app_icon.h"
#include "helper/icon/dock_tile_announcer.h"
#include "helper/platform/queues.h"
#include "helper/protocol/command.h"
#include "helper/protocol/line_writer.h"

#include <chrono>
#include <memory>

namespace tovrin::icon {

inline constexpr std::string_view iconQueueLabel = "tovrin-helper.app-icon";

struct AppIconChannels {
  AppIconServices files;
  platform::Defaults& defaults;
  platform::DistributedNotifications& notifications;
};

class AppIconChanges {
 public:
  AppIconChanges(LineSink& output, platform::Dispatch& dispatch, AppIconChannels channels);

  // Main thread. Queues the change and returns at once; the reply comes from the queue.
  void submit(commands::SetAppIcon command);

  // Main thread (quit). Waits until the changes submitted so far are done and their
  // replies sent, or until `deadline`; true when they were.
  bool awaitAnswered(std::chrono::steady_clock::time_point deadline);

  // The icon queue, created on first use and kept for the life of the process. Main
  // thread only (submit and quit).
  platform::Queue& iconQueue();

 private:
  void change(const commands::SetAppIcon& command);

  platform::Dispatch& dispatch_;
  AppIconChannels channels_;
  DockTileAnnouncer announcer_;
  // After the announcer its changes answer through, so that it stops first.
  std::unique_ptr<platform::Queue> queue_;
};

}  // namespace tovrin::icon
