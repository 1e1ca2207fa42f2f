/*
 * Answers two host commands from a fresh fullscreen evaluation: the reply goes out first, then the
 * state is passed to the monitor's record, so an event line it causes follows the reply.
 */
#include "helper/fullscreen/fullscreen_commands.h"

#include "helper/fullscreen/fullscreen_report.h"
#include "helper/protocol/json_text.h"

namespace tovrin {

void answerFullscreenState(std::int64_t id, FullscreenMonitor& monitor, LineSink& output) {
  std::optional<FullscreenState> state = monitor.evaluate(nullptr, true);
  if (!state) {
    sendError(output, id, "window list unavailable");
    return;
  }
  output.send(fullscreenLine(id, *state));
  monitor.record(*state);
}

std::string frontmostLine(std::int64_t id, const FrontmostTracker& frontmost, bool fullscreen) {
  return JSONObject(160)
      .string("type", "frontmost")
      .integer("id", id)
      .string("bundleId", frontmost.bundleId())
      .integer("pid", frontmost.pid())
      .string("appName", frontmost.name())
      .boolean("fullscreen", fullscreen)
      .finish();
}

void answerFrontmost(std::int64_t id, FullscreenMonitor& monitor, const FrontmostTracker& frontmost,
                     LineSink& output) {
  // Fresh, so the tracker describes the application that is frontmost now.
  std::optional<FullscreenState> state = monitor.evaluate(nullptr, true);
  // A failed evaluation is reported as fullscreen false. The identity is still current, because
  // the evaluation resynchronises the tracker before it tries to read the window list.
  output.send(frontmostLine(id, frontmost, state && state->value));
  if (state) monitor.record(*state);
}

}  // namespace tovrin
