#include "helper/input/input_line.h"

#include "helper/protocol/json_text.h"

#include <cmath>

namespace tovrin {
namespace {

constexpr std::size_t inputLineCapacity = 224;

void optionalNumber(JSONObject& object, std::string_view key, std::optional<double> value) {
  if (value) {
    object.number(key, *value);
  } else {
    object.raw(key, "null");
  }
}

}  // namespace

InputDeltas inputDeltas(const InputReading& now, const InputReading& before) {
  return {
      .keys = countDelta(now.keys, before.keys),
      .left = countDelta(now.left, before.left),
      .right = countDelta(now.right, before.right),
      .other = countDelta(now.other, before.other),
      .scrolls = countDelta(now.scrolls, before.scrolls),
  };
}

std::string inputLine(const InputDeltas& deltas, const InputReading& now,
                      std::optional<Point> pointer, std::optional<double> keysAt,
                      std::optional<double> clicksAt, double ts) {
  if (pointer && !(std::isfinite(pointer->x) && std::isfinite(pointer->y))) pointer.reset();
  JSONObject object(inputLineCapacity);
  object.string("type", "input")
      .string("kind", "activity")
      .integer("keys", deltas.keys)
      .integer("left", deltas.left)
      .integer("right", deltas.right)
      .integer("other", deltas.other)
      .integer("scrolls", deltas.scrolls)
      .boolean("alt", now.alt)
      .boolean("cmd", now.cmd)
      .boolean("shift", now.shift)
      .boolean("ctrl", now.ctrl);
  optionalNumber(object, "x", pointer ? std::optional(pointer->x) : std::nullopt);
  optionalNumber(object, "y", pointer ? std::optional(pointer->y) : std::nullopt);
  optionalNumber(object, "keysAt", keysAt);
  optionalNumber(object, "clicksAt", clicksAt);
  object.number("ts", ts);
  return object.finish();
}

}  // namespace tovrin
