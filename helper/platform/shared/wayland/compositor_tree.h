#pragma once
// What a Wayland backend keeps of the compositor's windows, read from its tree (sway's
// get_tree) or from its script (KWin): the outputs with their visible workspace, the
// views that are on screen, and where the focus is.
//
// Order of the views, front to back: a view fullscreen over every output first; then
// output by output in the root's focus order, on each output's visible workspace a
// fullscreen view, then the floating views, then the tiled ones, each group in the
// compositor's focus order (most recently focused first, depth first through nested
// containers). Views on hidden workspaces and in the scratchpad are not listed.

#include "helper/platform/geometry.h"

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tovrin::platform::wayland {

enum class ViewPlace { tiled, floating, fullscreen, globalFullscreen };

struct View {
  std::int64_t id = 0;  // the container id
  pid_t pid = 0;        // 0 when the compositor gives none
  Rect frame;           // layout coordinates, border and title bar included
  double opacity = 1.0;
  bool visible = true;  // false for a tab or stack member behind another
  ViewPlace place = ViewPlace::tiled;
  std::string appId;        // the xdg-shell app id; empty for XWayland views
  std::string windowClass;  // the X11 class of an XWayland view
  std::size_t output = 0;   // index into CompositorTree::outputs
  bool operator==(const View&) const = default;
};

struct Output {
  std::int64_t id = 0;
  std::string name, make, model, serial;
  Rect rect;
  std::int64_t workspaceId = 0;  // the visible workspace; 0 when it has none
  std::string workspaceName;
  Rect usable;  // the visible workspace's rectangle: the output less panels
  bool operator==(const Output&) const = default;
};

// What names a process: its view with the lowest container id.
struct Owner {
  std::int64_t viewId = 0;
  std::string appId;
  std::string windowClass;
  bool operator==(const Owner&) const = default;
};

struct CompositorTree {
  std::vector<Output> outputs;  // active outputs, in the tree's order
  std::vector<View> views;      // on screen, front to back
  pid_t focusedPid = 0;         // the focused view's pid; 0 when no view has the focus
  std::int64_t focusedView = 0;
  std::int64_t focusedWorkspace = 0;
  std::map<pid_t, Owner> owners;  // every view's process, hidden ones included
  bool operator==(const CompositorTree&) const = default;
};

// Whether both trees have the same outputs at the same places.
bool sameDisplays(const CompositorTree& a, const CompositorTree& b);

}  // namespace tovrin::platform::wayland
