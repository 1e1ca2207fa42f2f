#include "helper/icon/app_icon_changes.h"

#include "helper/platform/autorelease.h"

namespace tovrin::icon {

AppIconChanges::AppIconChanges(LineSink& output, platform::Dispatch& dispatch,
                               AppIconChannels channels)
    : output_(output), dispatch_(dispatch), channels_(channels) {}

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
  if (!outcome.error) tellDockTile(command.colour, channels_.defaults, channels_.notifications);
  output_.send(appIconLine(command.id, outcome.app, outcome.error));
}

}  // namespace tovrin::icon
