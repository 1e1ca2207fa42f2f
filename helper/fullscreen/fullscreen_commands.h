#pragma once
// The replies of the "fullscreenState" and "frontmost" commands, both built on a fresh
// fullscreen evaluation. Neither samples the screen-capture state.

#include "helper/apps/frontmost_tracker.h"
#include "helper/fullscreen/fullscreen_monitor.h"
#include "helper/protocol/line_writer.h"

#include <cstdint>
#include <string>

namespace tovrin {

// The reply with the command's id, then, when the state changed, the event line too;
// "window list unavailable" when the state could not be evaluated.
void answerFullscreenState(std::int64_t id, FullscreenMonitor& monitor, LineSink& output);

// {"type":"frontmost","id":…,"bundleId":…,"pid":…,"appName":…,"fullscreen":…}
std::string frontmostLine(std::int64_t id, const FrontmostTracker& frontmost, bool fullscreen);

// The reply, always sent, and only afterwards the state recorded (which may send an
// event line).
void answerFrontmost(std::int64_t id, FullscreenMonitor& monitor, const FrontmostTracker& frontmost,
                     LineSink& output);

}  // namespace tovrin
