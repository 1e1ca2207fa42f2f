#include "helper/icon/app_icon_changes.h"

#include "helper/platform/autorelease.h"
#include "helper/protocol/await_queued_work.h"

#include <algorithm>
#include <chrono>

namespace tovrin::icon {

AppIconChanges::AppIconChanges(LineSink& output, platform::Dispatch& dispatch,
                               AppIconChannels channels)
    : dispatch_(dispatch),
      channels_(channels),
      announcer_(output, dispatch, channels.notifications) {}

platform::Queue& AppIconChanges::iconQueue() {
  if (!queue_) {
    queue_ =
        dispatch_.makeSerialQueue(std::string(iconQueueLabel), platform::QualityOfService::utility);
  }
  return *queue_;
}

void AppIconChanges::submit(commands::SetAppIcon command) {
  iconQueue().async([this, command = std::move(command)] { change(command); });
}

void AppIconChanges::change(const commands::SetAppIcon& command) {
  platform::AutoreleaseScope scope;
  AppIconOutcome outcome = setAppIcon(command.icon, channels_.files);
  // After a failure the suite and the plug-in keep what they had.
  std::optional<std::string> announce;
  if (!outcome.error) {
    storeDockTileColour(command.colour, channels_.defaults);
    announce = command.colour;
  }
  announcer_.answer(command.id, outcome, std::move(announce));
}

bool AppIconChanges::awaitAnswered(std::chrono::steady_clock::time_point deadline) {
  const std::chrono::duration<double> left = deadline - std::chrono::steady_clock::now();
  return awaitQueuedWork(iconQueue(), std::max(left.count(), 0.0)) &&
         announcer_.awaitSent(deadline);
}

}  // namespace tovrin::icon
