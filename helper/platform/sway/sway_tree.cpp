#include "helper/platform/sway/sway_tree.h"

#include "helper/platform/sway/compositor_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tovrin::platform::sway {
namespace {

using nlohmann::json;

const json* member(const json& node, const char* key) {
  if (!node.is_object()) return nullptr;
  auto found = node.find(key);
  return found == node.end() ? nullptr : &*found;
}

std::string text(const json& node, const char* key) {
  const json* value = member(node, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::int64_t integer(const json& node, const char* key, std::int64_t otherwise = 0) {
  const json* value = member(node, key);
  return value != nullptr && value->is_number_integer() ? value->get<std::int64_t>() : otherwise;
}

Rect rect(const json& node, const char* key) {
  const json* value = member(node, key);
  if (value == nullptr || !value->is_object()) return {};
  auto number = [value](const char* name) {
    const json* v = member(*value, name);
    return v != nullptr && v->is_number() ? v->get<double>() : 0.0;
  };
  return {number("x"), number("y"), number("width"), number("height")};
}

const json& children(const json& node, const char* key) {
  static const json none = json::array();
  const json* value = member(node, key);
  return value != nullptr && value->is_array() ? *value : none;
}

// The children of `key` in the node's focus order, then any the focus list leaves out.
std::vector<const json*> inFocusOrder(const json& node, const char* key) {
  const json& list = children(node, key);
  const json& focus = children(node, "focus");
  // Each focused id with its place in the focus list, looked up by id: a container of
  // hundreds of views is ordered in n log n, not n squared.
  std::vector<std::pair<std::int64_t, std::size_t>> places;
  places.reserve(focus.size());
  for (std::size_t i = 0; i < focus.size(); ++i) {
    if (focus[i].is_number_integer()) places.emplace_back(focus[i].get<std::int64_t>(), i);
  }
  std::stable_sort(places.begin(), places.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::size_t, const json*>> ranked;
  ranked.reserve(list.size());
  for (const json& child : list) {
    std::int64_t id = integer(child, "id", -1);
    auto place = std::lower_bound(
        places.begin(), places.end(), id,
        [](const auto& entry, std::int64_t wanted) { return entry.first < wanted; });
    bool focused = place != places.end() && place->first == id;
    ranked.emplace_back(focused ? place->second : focus.size(), &child);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const json*> ordered;
  ordered.reserve(ranked.size());
  for (const auto& [rank, child] : ranked) ordered.push_back(child);
  return ordered;
}

bool isView(const json& node) {
  // Views have a pid or a shell; split containers have neither.
  return member(node, "pid") != nullptr || member(node, "shell") != nullptr ||
         member(node, "app_id") != nullptr;
}

bool tabbedOrStacked(const json& node) {
  std::string layout = text(node, "layout");
  return layout == "tabbed" || layout == "stacked";
}

// Where a container's children are placed from: the compositor lays a child's title bar
// out relative to its parent's whole box, the box the parent's own title bar (or, in a
// stack, the titles of all its siblings) is cut from.
struct Placement {
  double x = 0, y = 0;  // the parent's box
  bool stackedParent = false;
  std::size_t siblings = 1;
  bool hidden = false;  // inside a tab or a stacked view that is not shown
};

// The child a tabbed or stacked container shows: the first of its focus list.
std::int64_t shownChild(const json& node) {
  for (const json& focused : children(node, "focus")) {
    if (!focused.is_number_integer()) continue;
    std::int64_t id = focused.get<std::int64_t>();
    for (const json& child : children(node, "nodes")) {
      if (integer(child, "id", -1) == id) return id;
    }
  }
  const json& list = children(node, "nodes");
  return list.empty() ? -1 : integer(list[0], "id", -1);
}

// The bounds of the content and the node's own title bar together.
Rect frameOf(const json& node, const Placement& at) {
  Rect body = rect(node, "rect");
  Rect deco = rect(node, "deco_rect");
  if (deco.width <= 0 || deco.height <= 0) return body;
  Rect title{at.x + deco.x, at.y + deco.y, deco.width, deco.height};
  double left = std::min(body.x, title.x), top = std::min(body.y, title.y);
  double right = std::max(body.x + body.width, title.x + title.width);
  double bottom = std::max(body.y + body.height, title.y + title.height);
  return {left, top, right - left, bottom - top};
}

// What the children of `node` are placed from.
Placement placementFor(const json& node, const Placement& at, bool isWorkspace) {
  Rect box = rect(node, "rect");
  if (!isWorkspace) {
    // rect has the title bars above it taken off.
    double titles = rect(node, "deco_rect").height *
                    static_cast<double>(at.stackedParent ? at.siblings : std::size_t{1});
    box.y -= titles;
  }
  Placement inner;
  inner.x = box.x;
  inner.y = box.y;
  inner.stackedParent = text(node, "layout") == "stacked";
  inner.siblings = children(node, "nodes").size();
  inner.hidden = at.hidden;
  return inner;
}

struct Walk {
  SwayTree& tree;
  bool onScreen = false;
  std::size_t output = 0;
  std::vector<View> fullscreen, floating, tiled, global;

  View viewOf(const json& node, ViewPlace place, const Placement& at) {
    View view;
    view.id = integer(node, "id");
    std::int64_t pid = integer(node, "pid");
    view.pid = pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
    view.frame = frameOf(node, at);
    if (const json* opacity = member(node, "opacity"); opacity != nullptr && opacity->is_number())
      view.opacity = std::clamp(opacity->get<double>(), 0.0, 1.0);
    if (const json* visible = member(node, "visible"); visible != nullptr && visible->is_boolean())
      view.visible = visible->get<bool>();
    if (at.hidden) view.visible = false;
    view.place = place;
    view.appId = text(node, "app_id");
    if (const json* properties = member(node, "window_properties"))
      view.windowClass = text(*properties, "class");
    view.output = output;
    return view;
  }

  void note(const json& node) {
    if (const json* focused = member(node, "focused");
        focused != nullptr && focused->is_boolean() && focused->get<bool>()) {
      tree.focusedView = integer(node, "id");
      std::int64_t pid = integer(node, "pid");
      tree.focusedPid = pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
    }
    std::int64_t pid = integer(node, "pid");
    if (pid <= 0 || pid > 0x7fffffff) return;
    // The view with the lowest id names the process, so its name does not change with
    // the focus or the order of its views.
    std::int64_t id = integer(node, "id");
    Owner& owner = tree.owners[static_cast<pid_t>(pid)];
    if (owner.viewId == 0 || id < owner.viewId) {
      owner.viewId = id;
      owner.appId = text(node, "app_id");
      const json* properties = member(node, "window_properties");
      owner.windowClass = properties != nullptr ? text(*properties, "class") : std::string();
    }
  }

  // A container still to walk; `floatingGroup` for the floating layer.
  struct Pending {
    const json* node;
    bool floatingGroup;
    Placement at;
  };

  void view(const json& node, bool floatingGroup, const Placement& at) {
    note(node);
    if (!onScreen) return;
    std::int64_t mode = integer(node, "fullscreen_mode");
    if (mode == 2) {
      global.push_back(viewOf(node, ViewPlace::globalFullscreen, at));
    } else if (mode == 1) {
      fullscreen.push_back(viewOf(node, ViewPlace::fullscreen, at));
    } else {
      (floatingGroup ? floating : tiled)
          .push_back(viewOf(node, floatingGroup ? ViewPlace::floating : ViewPlace::tiled, at));
    }
  }

  // Puts a container's children on the stack so they come off it in walking order:
  // the tiled ones in focus order, then the floating ones.
  void pushChildren(std::vector<Pending>& stack, const std::vector<const json*>& tiledChildren,
                    const std::vector<const json*>& floatingChildren, bool floatingGroup,
                    const Placement& inner, std::int64_t shown) {
    Placement floatingAt = inner;
    floatingAt.stackedParent = false;
    for (auto child = floatingChildren.rbegin(); child != floatingChildren.rend(); ++child)
      stack.push_back({*child, true, floatingAt});
    for (auto child = tiledChildren.rbegin(); child != tiledChildren.rend(); ++child) {
      Placement place = inner;
      if (shown != -1 && integer(**child, "id", -1) != shown) place.hidden = true;
      stack.push_back({*child, floatingGroup, place});
    }
  }

  // Depth first, on a stack of its own: a client can nest containers deeper than the
  // machine stack goes.
  void walk(std::vector<Pending>& stack) {
    while (!stack.empty()) {
      Pending next = stack.back();
      stack.pop_back();
      const json& node = *next.node;
      if (isView(node)) {
        view(node, next.floatingGroup, next.at);
        continue;
      }
      std::int64_t shown = tabbedOrStacked(node) ? shownChild(node) : -1;
      pushChildren(stack, inFocusOrder(node, "nodes"), inFocusOrder(node, "floating_nodes"),
                   next.floatingGroup, placementFor(node, next.at, false), shown);
    }
  }

  // The workspace's floating and tiled children in its own focus order.
  void workspace(const json& node) {
    std::int64_t shown = tabbedOrStacked(node) ? shownChild(node) : -1;
    Placement inner = placementFor(node, {}, true);
    // The floating layer before the tiled one, unlike inside containers.
    std::vector<Pending> stack;
    pushChildren(stack, inFocusOrder(node, "nodes"), {}, false, inner, shown);
    pushChildren(stack, {}, inFocusOrder(node, "floating_nodes"), false, inner, shown);
    walk(stack);
    if (const json* focused = member(node, "focused");
        focused != nullptr && focused->is_boolean() && focused->get<bool>()) {
      tree.focusedWorkspace = integer(node, "id");
    }
  }

  void flush() {
    for (auto* group : {&fullscreen, &floating, &tiled}) {
      tree.views.insert(tree.views.end(), group->begin(), group->end());
      group->clear();
    }
  }
};

}  // namespace

std::optional<SwayTree> parseTree(const json& root) {
  if (!root.is_object() || text(root, "type") != "root") return std::nullopt;
  SwayTree tree;
  Walk walk{tree, false, 0, {}, {}, {}, {}};
  // Outputs in the tree's order, so the display list does not move with the focus;
  // their views in the root's focus order.
  std::vector<std::pair<std::int64_t, std::vector<View>>> viewsByOutput;
  for (const json& node : children(root, "nodes")) {
    bool scratch = text(node, "name") == "__i3";
    const json* active = member(node, "active");
    bool isActive = !scratch && (active == nullptr || !active->is_boolean() || active->get<bool>());
    Output output;
    if (isActive) {
      output.id = integer(node, "id");
      output.name = text(node, "name");
      output.make = text(node, "make");
      output.model = text(node, "model");
      output.serial = text(node, "serial");
      output.rect = rect(node, "rect");
    }
    // The visible workspace is the one the output names, else the first it focused.
    std::string current = text(node, "current_workspace");
    std::vector<const json*> workspaces = inFocusOrder(node, "nodes");
    const json* visible = nullptr;
    for (const json* workspace : workspaces) {
      if (!current.empty() && text(*workspace, "name") == current) visible = workspace;
    }
    if (visible == nullptr && current.empty() && !workspaces.empty()) visible = workspaces.front();
    if (isActive && visible != nullptr) {
      output.workspaceId = integer(*visible, "id");
      output.workspaceName = text(*visible, "name");
      output.usable = rect(*visible, "rect");
    }
    if (isActive) tree.outputs.push_back(output);
    walk.output = isActive ? tree.outputs.size() - 1 : 0;
    std::size_t first = tree.views.size();
    for (const json* workspace : workspaces) {
      std::int64_t focusedBefore = tree.focusedView;
      walk.onScreen = isActive && workspace == visible;
      walk.workspace(*workspace);
      if (tree.focusedView != focusedBefore) tree.focusedWorkspace = integer(*workspace, "id");
      if (walk.onScreen) walk.flush();
      walk.fullscreen.clear();
      walk.floating.clear();
      walk.tiled.clear();
    }
    if (isActive) {
      viewsByOutput.emplace_back(
          output.id,
          std::vector<View>(tree.views.begin() + static_cast<long>(first), tree.views.end()));
    }
    tree.views.resize(first);
  }
  const json& focus = children(root, "focus");
  auto rank = [&focus](std::int64_t id) {
    for (std::size_t i = 0; i < focus.size(); ++i) {
      if (focus[i].is_number_integer() && focus[i].get<std::int64_t>() == id) return i;
    }
    return focus.size();
  };
  std::stable_sort(viewsByOutput.begin(), viewsByOutput.end(),
                   [&rank](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
  // Fullscreen over every output lies in front of all of them.
  tree.views = std::move(walk.global);
  for (auto& [id, views] : viewsByOutput) {
    tree.views.insert(tree.views.end(), views.begin(), views.end());
  }
  return tree;
}

bool sameDisplays(const SwayTree& a, const SwayTree& b) {
  auto same = [](const Output& x, const Output& y) {
    return x.id == y.id && x.name == y.name && x.make == y.make && x.model == y.model &&
           x.serial == y.serial && x.rect == y.rect;
  };
  return std::equal(a.outputs.begin(), a.outputs.end(), b.outputs.begin(), b.outputs.end(), same);
}

std::optional<SwayTree> parseTree(const std::string& text) {
  json root = parseCompositorJson(text);
  if (root.is_discarded()) return std::nullopt;
  return parseTree(root);
}

}  // namespace tovrin::platform::sway
