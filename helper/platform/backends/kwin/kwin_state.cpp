#include "helper/platform/backends/kwin/kwin_state.h"

#include "helper/text/replace_invalid_utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tovrin::platform::kwin {
namespace {

using nlohmann::json;

std::string textOf(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

bool flagOf(const json& object, const char* key, bool otherwise = false) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_boolean()) return otherwise;
  return found->get<bool>();
}

std::optional<Rect> rectOf(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_array() || found->size() != 4) return std::nullopt;
  double values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!(*found)[i].is_number()) return std::nullopt;
    values[i] = (*found)[i].get<double>();
  }
  if (values[2] < 0 || values[3] < 0) return std::nullopt;
  return Rect{values[0], values[1], values[2], values[3]};
}

WindowType typeOf(const std::string& text) {
  if (text == "normal") return WindowType::normal;
  if (text == "dock") return WindowType::dock;
  if (text == "notification") return WindowType::notification;
  if (text == "menu") return WindowType::menu;
  return WindowType::other;
}

// Whether no array or object of the JSON text opens deeper than `limit`; brackets inside
// strings do not count. Costs one pass, and no parse, for a text nested without end.
bool nestedWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<Point> pointOf(const json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
    return std::nullopt;
  }
  Point at{value[0].get<double>(), value[1].get<double>()};
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
  return at;
}

double overlap(const Rect& a, const Rect& b) {
  double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::int64_t WindowNumbers::numberFor(const std::string& key) {
  auto [it, added] = numbers_.try_emplace(key, next_);
  if (added) ++next_;
  return it->second;
}

std::optional<KwinState> parseReport(std::string_view text, WindowNumbers& numbers) {
  if (!nestedWithin(text, maxReportDepth)) return std::nullopt;
  // A client's class or desktop-file name is any bytes it likes.
  json root = json::parse(replaceInvalidUTF8(text), nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  KwinState state;
  if (auto pointer = root.find("pointer"); pointer != root.end()) state.pointer = pointOf(*pointer);
  state.activeKey = textOf(root, "active");
  if (auto desktop = root.find("desktop"); desktop != root.end()) {
    state.desktop = desktop->is_string() ? desktop->get<std::string>() : desktop->dump();
  }
  if (auto outputs = root.find("outputs"); outputs != root.end() && outputs->is_array()) {
    for (const json& entry : *outputs) {
      if (!entry.is_object()) continue;
      std::optional<Rect> rect = rectOf(entry, "rect");
      if (!rect || rect->width <= 0 || rect->height <= 0) continue;
      KwinOutput output;
      output.name = textOf(entry, "name");
      output.make = textOf(entry, "make");
      output.model = textOf(entry, "model");
      output.serial = textOf(entry, "serial");
      output.rect = *rect;
      output.work = rectOf(entry, "work").value_or(*rect);
      state.outputs.push_back(std::move(output));
    }
  }
  if (auto windows = root.find("windows"); windows != root.end() && windows->is_array()) {
    for (const json& entry : *windows) {
      if (!entry.is_object()) continue;
      KwinWindow window;
      window.key = textOf(entry, "id");
      std::optional<Rect> frame = rectOf(entry, "frame");
      if (window.key.empty() || !frame) continue;
      window.id = numbers.numberFor(window.key);
      if (auto pid = entry.find("pid"); pid != entry.end() && pid->is_number_integer()) {
        std::int64_t value = pid->get<std::int64_t>();
        if (value > 0 && value <= 0x7fffffff) window.pid = static_cast<pid_t>(value);
      }
      window.frame = *frame;
      window.type = typeOf(textOf(entry, "type"));
      window.keepAbove = flagOf(entry, "keepAbove");
      window.minimized = flagOf(entry, "minimized");
      window.fullscreen = flagOf(entry, "fullscreen");
      window.maximized = flagOf(entry, "maximized");
      window.onCurrentDesktop = flagOf(entry, "current", true);
      window.resourceClass = textOf(entry, "resourceClass");
      window.desktopFile = textOf(entry, "desktopFile");
      state.windows.push_back(std::move(window));
    }
  }
  return state;
}

std::optional<Point> parsePointer(std::string_view text) {
  if (!nestedWithin(text, 1)) return std::nullopt;
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return pointOf(value);
}

std::int64_t layerOf(const KwinWindow& window) {
  if (window.fullscreen) return 0;
  switch (window.type) {
    case WindowType::dock:
      return 20;
    case WindowType::notification:
      return 25;
    case WindowType::menu:
      return 101;
    case WindowType::normal:
    case WindowType::other:
      break;
  }
  return window.keepAbove ? 3 : 0;
}

bool listed(const KwinWindow& window) {
  return window.onCurrentDesktop && !window.minimized && window.type != WindowType::other;
}

std::size_t outputOf(const Rect& frame, const std::vector<KwinOutput>& outputs) {
  double cx = frame.x + frame.width / 2, cy = frame.y + frame.height / 2;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Rect& r = outputs[i].rect;
    if (cx >= r.x && cx < r.x + r.width && cy >= r.y && cy < r.y + r.height) return i;
  }
  std::size_t best = 0;
  double most = 0;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    double area = overlap(frame, outputs[i].rect);
    if (area > most) {
      most = area;
      best = i;
    }
  }
  return best;
}

wayland::CompositorTree treeOf(const KwinState& state) {
  wayland::CompositorTree tree;
  for (const KwinOutput& output : state.outputs) {
    wayland::Output out;
    out.name = output.name;
    out.make = output.make;
    out.model = output.model;
    out.serial = output.serial;
    out.rect = output.rect;
    // One workspace per desktop; the number only has to be non-zero and follow it.
    out.workspaceId = static_cast<std::int64_t>(std::hash<std::string>{}(state.desktop) | 1);
    out.workspaceName = state.desktop;
    out.usable = output.work;
    tree.outputs.push_back(std::move(out));
  }
  tree.focusedWorkspace = tree.outputs.empty() ? 1 : tree.outputs.front().workspaceId;
  std::map<pid_t, std::int64_t> lowest;
  for (const KwinWindow& window : state.windows) {
    if (window.pid > 0 && window.type != WindowType::other) {
      auto [it, added] = lowest.try_emplace(window.pid, window.id);
      if (added || window.id <= it->second) {
        it->second = window.id;
        tree.owners[window.pid] = {window.id, window.desktopFile, window.resourceClass};
      }
    }
    if (window.key == state.activeKey && !window.minimized) {
      tree.focusedPid = window.pid;
      tree.focusedView = window.id;
    }
    if (!listed(window) || window.type != WindowType::normal) continue;
    wayland::View view;
    view.id = window.id;
    view.pid = window.pid;
    view.frame = window.frame;
    view.place = window.fullscreen ? wayland::ViewPlace::fullscreen : wayland::ViewPlace::tiled;
    view.appId = window.desktopFile;
    view.windowClass = window.resourceClass;
    view.output = outputOf(window.frame, state.outputs);
    tree.views.push_back(std::move(view));
  }
  return tree;
}

}  // namespace tovrin::platform::kwin
