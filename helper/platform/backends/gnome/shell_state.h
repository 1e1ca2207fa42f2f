#pragma once
// The helper's copy of what the Shell extension reports: its windows, their order, the
// focus, the active workspace and the monitors with their work areas, and what the
// platform interfaces make of it. Plain data, no bus: the client fills it.

#include "helper/platform/geometry.h"
#include "helper/platform/window_source.h"

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovrin::platform::gnome {

// The extension's window kinds.
enum class WindowKind : std::uint32_t {
  ordinary = 0,
  desktop = 1,
  dock = 2,
  notification = 3,
  menu = 4
};

struct ShellWindow {
  std::uint64_t id = 0;
  pid_t pid = 0;
  Rect frame;
  std::uint32_t kind = 0;
  bool above = false;
  bool minimized = false;
  bool fullscreen = false;
  std::int32_t monitor = -1;
  std::int32_t workspace = -1;  // -1: on every workspace
  std::string appId;            // the Shell's application id ("org.gnome.Foo.desktop")
  std::string wmClass;
  double alpha = 1.0;
  bool operator==(const ShellWindow&) const = default;
};

struct ShellMonitor {
  std::int32_t index = 0;
  bool primary = false;
  Rect bounds;
  Rect workArea;
  bool operator==(const ShellMonitor&) const = default;
};

// One signal's worth of change, or a whole state (every window, nothing closed).
struct ShellChange {
  std::vector<ShellWindow> windows;  // new or changed records
  std::vector<std::uint64_t> closed;
  std::vector<std::uint64_t> stack;  // every window, front to back
  std::uint64_t focus = 0;           // 0: none
  std::int32_t workspace = 0;
  std::vector<ShellMonitor> monitors;
};

class ShellState {
 public:
  // A whole state replaces everything; a change updates what it names.
  void replace(ShellChange state);
  void apply(ShellChange change);
  void clear() { *this = ShellState{}; }

  const ShellWindow* find(std::uint64_t id) const;
  // Windows on screen, front to back: not minimized, on the active workspace (or all),
  // shown at some size, desktop windows left out.
  std::vector<const ShellWindow*> onScreen() const;
  pid_t focusedPid() const;
  std::int32_t workspace() const { return workspace_; }
  const std::vector<ShellMonitor>& monitors() const { return monitors_; }
  const std::vector<std::uint64_t>& stack() const { return stack_; }
  std::size_t size() const { return windows_.size(); }

 private:
  void takeTail(ShellChange& change);

  std::unordered_map<std::uint64_t, ShellWindow> windows_;
  std::vector<std::uint64_t> stack_;
  std::uint64_t focus_ = 0;
  std::int32_t workspace_ = 0;
  std::vector<ShellMonitor> monitors_;
};

// The layer a window is reported at, as on X11: 0 ordinary and fullscreen windows,
// 3 keep-above, 20 docks, 25 notifications, 101 menus, tooltips and drag icons.
std::int64_t layerOf(const ShellWindow& window);

// Hands `sink` the window list records of the windows on screen, front to back.
void readWindowRecords(const ShellState& state, WindowInfoSink& sink);

// For each display rectangle: true when a fullscreen window of the active workspace
// covers it and no ordinary window lies in front of it there.
std::vector<bool> fullscreenDisplays(const ShellState& state, std::span<const Rect> displays);

// The largest strip the panels reserve on any monitor (its rectangle minus its work
// area); nothing when none reserves any.
std::optional<Rect> reservedStrip(const ShellState& state);

}  // namespace tovrin::platform::gnome
