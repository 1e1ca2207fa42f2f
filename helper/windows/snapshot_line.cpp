#include "helper/windows/snapshot_line.h"

#include "helper/protocol/json_text.h"

namespace tovrin {
namespace {

// Room for a typical window object, so a whole line fits the first reservation.
constexpr std::size_t bytesPerWindow = 128;
constexpr std::size_t bytesOutsideWindows = 64;

void appendWindow(const WindowEntry& w, AppDirectory& apps, std::string& out) {
  out += "{\"wid\":";
  appendJSONInteger(w.wid, out);
  out += ",\"pid\":";
  appendJSONInteger(w.pid, out);
  out += ",\"bundleId\":";
  out += apps.identity(w.pid).bundleIdJSON;
  out += ",\"layer\":";
  appendJSONInteger(w.layer, out);
  out += ",\"x\":";
  appendJSONNumber(w.frame.x, out);
  out += ",\"y\":";
  appendJSONNumber(w.frame.y, out);
  out += ",\"w\":";
  appendJSONNumber(w.frame.width, out);
  out += ",\"h\":";
  appendJSONNumber(w.frame.height, out);
  out += w.onScreen ? ",\"onScreen\":true" : ",\"onScreen\":false";
  out += ",\"alpha\":";
  appendJSONNumber(w.alpha, out);
  out += '}';
}

}  // namespace

std::string snapshotLine(std::optional<std::int64_t> id, const std::vector<WindowEntry>& windows,
                         const std::optional<Rect>& dock, AppDirectory& apps, double ts) {
  std::string out;
  out.reserve(bytesPerWindow * windows.size() + bytesOutsideWindows);

  out += "{\"type\":\"snapshot\",\"id\":";
  if (id) {
    appendJSONInteger(*id, out);
  } else {
    out += "null";
  }
  out += ",\"ts\":";
  appendJSONNumber(ts, out);

  out += ",\"windows\":[";
  bool first = true;
  for (const auto& window : windows) {
    if (!first) out += ',';
    first = false;
    appendWindow(window, apps, out);
  }
  out += ']';

  out += ",\"dock\":";
  if (dock) {
    out += "{\"x\":";
    appendJSONNumber(dock->x, out);
    out += ",\"y\":";
    appendJSONNumber(dock->y, out);
    out += ",\"w\":";
    appendJSONNumber(dock->width, out);
    out += ",\"h\":";
    appendJSONNumber(dock->height, out);
    out += '}';
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

}  // namespace tovrin
