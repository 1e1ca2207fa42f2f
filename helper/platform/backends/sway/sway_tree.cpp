#include "helper/platform/backends/sway/sway_tree.h"

#include "helper/platform/backends/sway/tree_nodes.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tovrin::platform::sway {

using wayland::CompositorTree;
using wayland::Output;
using wayland::Owner;
using wayland::View;
using wayland::ViewPlace;
namespace {

pid_t pidOf(const TreeNode& node) {
  std::int64_t pid = node.pid.value_or(0);
  return pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

// The children of a list of the node in its focus order, then any the focus list leaves
// out.
std::vector<const TreeNode*> inFocusOrder(const TreeNode& node,
                                          std::span<const TreeNode* const> list) {
  std::span<const std::int64_t> focus = node.focus;
  // Each focused id with its place in the focus list, looked up by id: a container of
  // hundreds of views is ordered in n log n, not n squared.
  std::vector<std::pair<std::int64_t, std::size_t>> places;
  places.reserve(focus.size());
  for (std::size_t i = 0; i < focus.size(); ++i) places.emplace_back(focus[i], i);
  std::stable_sort(places.begin(), places.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::size_t, const TreeNode*>> ranked;
  ranked.reserve(list.size());
  for (const TreeNode* child : list) {
    std::int64_t id = child->id.value_or(-1);
    auto place = std::lower_bound(
        places.begin(), places.end(), id,
        [](const auto& entry, std::int64_t wanted) { return entry.first < wanted; });
    bool focused = place != places.end() && place->first == id;
    ranked.emplace_back(focused ? place->second : focus.size(), child);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const TreeNode*> ordered;
  ordered.reserve(ranked.size());
  for (const auto& [rank, child] : ranked) ordered.push_back(child);
  return ordered;
}

bool isView(const TreeNode& node) {
  // Views have a pid or a shell; split containers have neither.
  return node.viewMembers;
}

bool tabbedOrStacked(const TreeNode& node) {
  return node.layout == "tabbed" || node.layout == "stacked";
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
std::int64_t shownChild(const TreeNode& node) {
  for (std::int64_t id : node.focus) {
    for (const TreeNode* child : node.nodes) {
      if (child->id.value_or(-1) == id) return id;
    }
  }
  return node.nodes.empty() ? -1 : node.nodes[0]->id.value_or(-1);
}

// The bounds of the content and the node's own title bar together.
Rect frameOf(const TreeNode& node, const Placement& at) {
  Rect body = node.rect;
  Rect deco = node.decoRect;
  if (deco.width <= 0 || deco.height <= 0) return body;
  Rect title{at.x + deco.x, at.y + deco.y, deco.width, deco.height};
  double left = std::min(body.x, title.x), top = std::min(body.y, title.y);
  double right = std::max(body.x + body.width, title.x + title.width);
  double bottom = std::max(body.y + body.height, title.y + title.height);
  return {left, top, right - left, bottom - top};
}

// What the children of `node` are placed from.
Placement placementFor(const TreeNode& node, const Placement& at, bool isWorkspace) {
  Rect box = node.rect;
  if (!isWorkspace) {
    // rect has the title bars above it taken off.
    double titles =
        node.decoRect.height * static_cast<double>(at.stackedParent ? at.siblings : std::size_t{1});
    box.y -= titles;
  }
  Placement inner;
  inner.x = box.x;
  inner.y = box.y;
  inner.stackedParent = node.layout == "stacked";
  inner.siblings = node.nodes.size();
  inner.hidden = at.hidden;
  return inner;
}

struct Walk {
  CompositorTree& tree;
  bool onScreen = false;
  std::size_t output = 0;
  std::vector<View> fullscreen, floating, tiled, global;

  View viewOf(const TreeNode& node, ViewPlace place, const Placement& at) {
    View view;
    view.id = node.id.value_or(0);
    view.pid = pidOf(node);
    view.frame = frameOf(node, at);
    if (node.opacity) view.opacity = std::clamp(*node.opacity, 0.0, 1.0);
    if (node.visible) view.visible = *node.visible;
    if (at.hidden) view.visible = false;
    view.place = place;
    view.appId = node.appId;
    view.windowClass = node.windowClass;
    view.output = output;
    return view;
  }

  void note(const TreeNode& node) {
    if (node.focused) {
      tree.focusedView = node.id.value_or(0);
      tree.focusedPid = pidOf(node);
    }
    pid_t pid = pidOf(node);
    if (pid == 0) return;
    // The view with the lowest id names the process, so its name does not change with
    // the focus or the order of its views.
    std::int64_t id = node.id.value_or(0);
    Owner& owner = tree.owners[pid];
    if (owner.viewId == 0 || id < owner.viewId) {
      owner.viewId = id;
      owner.appId = node.appId;
      owner.windowClass = node.windowClass;
    }
  }

  // A container still to walk; `floatingGroup` for the floating layer.
  struct Pending {
    const TreeNode* node;
    bool floatingGroup;
    Placement at;
  };

  void view(const TreeNode& node, bool floatingGroup, const Placement& at) {
    note(node);
    if (!onScreen) return;
    std::int64_t mode = node.fullscreenMode.value_or(0);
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
  void pushChildren(std::vector<Pending>& stack, const std::vector<const TreeNode*>& tiledChildren,
                    const std::vector<const TreeNode*>& floatingChildren, bool floatingGroup,
                    const Placement& inner, std::int64_t shown) {
    Placement floatingAt = inner;
    floatingAt.stackedParent = false;
    for (auto child = floatingChildren.rbegin(); child != floatingChildren.rend(); ++child)
      stack.push_back({*child, true, floatingAt});
    for (auto child = tiledChildren.rbegin(); child != tiledChildren.rend(); ++child) {
      Placement place = inner;
      if (shown != -1 && (*child)->id.value_or(-1) != shown) place.hidden = true;
      stack.push_back({*child, floatingGroup, place});
    }
  }

  // Depth first, on a stack of its own: a client can nest containers deeper than the
  // machine stack goes.
  void walk(std::vector<Pending>& stack) {
    while (!stack.empty()) {
      Pending next = stack.back();
      stack.pop_back();
      const TreeNode& node = *next.node;
      if (isView(node)) {
        view(node, next.floatingGroup, next.at);
        continue;
      }
      std::int64_t shown = tabbedOrStacked(node) ? shownChild(node) : -1;
      pushChildren(stack, inFocusOrder(node, node.nodes), inFocusOrder(node, node.floatingNodes),
                   next.floatingGroup, placementFor(node, next.at, false), shown);
    }
  }

  // The workspace's floating and tiled children in its own focus order.
  void workspace(const TreeNode& node) {
    std::int64_t shown = tabbedOrStacked(node) ? shownChild(node) : -1;
    Placement inner = placementFor(node, {}, true);
    // The floating layer before the tiled one, unlike inside containers.
    std::vector<Pending> stack;
    pushChildren(stack, inFocusOrder(node, node.nodes), {}, false, inner, shown);
    pushChildren(stack, {}, inFocusOrder(node, node.floatingNodes), false, inner, shown);
    walk(stack);
    if (node.focused) tree.focusedWorkspace = node.id.value_or(0);
  }

  void flush() {
    for (auto* group : {&fullscreen, &floating, &tiled}) {
      tree.views.insert(tree.views.end(), group->begin(), group->end());
      group->clear();
    }
  }
};

}  // namespace

namespace {

std::optional<CompositorTree> walkTree(const TreeNode& root) {
  if (!root.object || root.type != "root") return std::nullopt;
  CompositorTree tree;
  Walk walk{tree, false, 0, {}, {}, {}, {}};
  // Outputs in the tree's order, so the display list does not move with the focus;
  // their views in the root's focus order.
  std::vector<std::pair<std::int64_t, std::vector<View>>> viewsByOutput;
  for (const TreeNode* outputNode : root.nodes) {
    const TreeNode& node = *outputNode;
    bool scratch = node.name == "__i3";
    bool isActive = !scratch && node.active.value_or(true);
    Output output;
    if (isActive) {
      output.id = node.id.value_or(0);
      output.name = node.name;
      output.make = node.make;
      output.model = node.model;
      output.serial = node.serial;
      output.rect = node.rect;
    }
    // The visible workspace is the one the output names, else the first it focused.
    std::string_view current = node.currentWorkspace;
    std::vector<const TreeNode*> workspaces = inFocusOrder(node, node.nodes);
    const TreeNode* visible = nullptr;
    for (const TreeNode* workspace : workspaces) {
      if (!current.empty() && workspace->name == current) visible = workspace;
    }
    if (visible == nullptr && current.empty() && !workspaces.empty()) visible = workspaces.front();
    if (isActive && visible != nullptr) {
      output.workspaceId = visible->id.value_or(0);
      output.workspaceName = visible->name;
      output.usable = visible->rect;
    }
    if (isActive) tree.outputs.push_back(output);
    walk.output = isActive ? tree.outputs.size() - 1 : 0;
    std::size_t first = tree.views.size();
    for (const TreeNode* workspace : workspaces) {
      std::int64_t focusedBefore = tree.focusedView;
      walk.onScreen = isActive && workspace == visible;
      walk.workspace(*workspace);
      if (tree.focusedView != focusedBefore) tree.focusedWorkspace = workspace->id.value_or(0);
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
  std::span<const std::int64_t> focus = root.focus;
  auto rank = [focus](std::int64_t id) {
    for (std::size_t i = 0; i < focus.size(); ++i) {
      if (focus[i] == id) return i;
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

}  // namespace

std::optional<CompositorTree> parseTree(const std::string& text) {
  // One reader a thread: its buffers, grown to the size of the tree, serve every read.
  thread_local TreeReader reader;
  const TreeNode* root = reader.read(text);
  if (root == nullptr) return std::nullopt;
  return walkTree(*root);
}

std::optional<CompositorTree> parseTree(const nlohmann::json& root) {
  return parseTree(root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace tovrin::platform::sway
