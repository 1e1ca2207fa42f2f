/*
 * Writes the reply in two steps: the array is built as text, one object per display in the order
 * given, then placed in the outer object as a raw member. An empty list gives `[]`.
 */
#include "helper/windows/displays_line.h"

#include "helper/protocol/json_text.h"

namespace tovrin {

std::string displaysLine(std::int64_t id, const std::vector<DisplayEntry>& displays,
                         std::uint32_t mainDisplayId) {
  std::string array;
  // Only an estimate; longer entries make the string grow.
  array.reserve(96 * displays.size() + 2);
  array += '[';
  bool first = true;
  for (const auto& display : displays) {
    if (!first) array += ',';
    first = false;
    // The camera-housing inset is for the fullscreen test only; it is not sent.
    array += "{\"id\":";
    appendJSONInteger(display.id, array);
    array += ",\"x\":";
    appendJSONNumber(display.bounds.x, array);
    array += ",\"y\":";
    appendJSONNumber(display.bounds.y, array);
    array += ",\"w\":";
    appendJSONNumber(display.bounds.width, array);
    array += ",\"h\":";
    appendJSONNumber(display.bounds.height, array);
    // When mainDisplayId matches no entry, every display says false.
    array += display.id == mainDisplayId ? ",\"main\":true}" : ",\"main\":false}";
  }
  array += ']';

  return JSONObject(array.size() + 48)
      .string("type", "displays")
      .integer("id", id)
      .raw("displays", array)
      .finish();
}

}  // namespace tovrin
