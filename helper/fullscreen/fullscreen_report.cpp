/*
 * Decides whether a fullscreen state differs enough from the previous one to be told, and builds
 * the line shared by events and command replies.
 */
#include "helper/fullscreen/fullscreen_report.h"

#include "helper/protocol/json_text.h"

namespace tovrin {

bool shouldReport(const std::optional<FullscreenState>& previous, const FullscreenState& current) {
  if (!previous) return true;
  // Unless both states are fullscreen only a flip of value counts, so switching between two
  // windowed applications stays silent.
  if (!previous->value || !current.value) return previous->value != current.value;
  return previous->bundleId != current.bundleId || previous->displayIds != current.displayIds;
}

std::string fullscreenLine(std::optional<std::int64_t> id, const FullscreenState& state) {
  JSONObject line(96 + 12 * state.displayIds.size());
  line.string("type", "frontmostFullscreen");
  if (id) line.integer("id", *id);
  line.boolean("value", state.value).string("bundleId", state.bundleId);
  line.key("displayIds");
  // The array is appended directly to the object's text: ids 1 and 5 give [1,5], no ids give [].
  std::string& text = line.text();
  text += '[';
  for (std::size_t i = 0; i < state.displayIds.size(); ++i) {
    if (i > 0) text += ',';
    appendJSONInteger(state.displayIds[i], text);
  }
  text += ']';
  return line.finish();
}

}  // namespace tovrin
