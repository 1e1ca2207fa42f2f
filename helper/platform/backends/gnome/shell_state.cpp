#include "helper/platform/backends/gnome/shell_state.h"

#include <algorithm>

namespace tovrin::platform::gnome {

void ShellState::takeTail(ShellChange& change) {
  stack_ = std::move(change.stack);
  focus_ = change.focus;
  workspace_ = change.workspace;
  monitors_ = std::move(change.monitors);
}

void ShellState::replace(ShellChange state) {
  windows_.clear();
  apply(std::move(state));
}

void ShellState::apply(ShellChange change) {
  for (std::uint64_t id : change.closed) windows_.erase(id);
  for (ShellWindow& window : change.windows) {
    const std::uint64_t id = window.id;
    windows_[id] = std::move(window);
  }
  takeTail(change);
}

const ShellWindow* ShellState::find(std::uint64_t id) const {
  auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : &found->second;
}

std::vector<const ShellWindow*> ShellState::onScreen() const {
  std::vector<const ShellWindow*> windows;
  windows.reserve(stack_.size());
  for (std::uint64_t id : stack_) {
    const ShellWindow* window = find(id);
    if (window == nullptr || window->minimized ||
        window->kind == std::uint32_t(WindowKind::desktop))
      continue;
    if (window->workspace != -1 && window->workspace != workspace_) continue;
    if (window->frame.width <= 0 || window->frame.height <= 0) continue;  // not shown yet
    windows.push_back(window);
  }
  return windows;
}

pid_t ShellState::focusedPid() const {
  const ShellWindow* window = find(focus_);
  return window != nullptr && window->pid > 0 ? window->pid : 0;
}

std::int64_t layerOf(const ShellWindow& window) {
  switch (static_cast<WindowKind>(window.kind)) {
    case WindowKind::dock:
      return 20;
    case WindowKind::notification:
      return 25;
    case WindowKind::menu:
      return 101;
    default:
      return window.above && !window.fullscreen ? 3 : 0;
  }
}

void readWindowRecords(const ShellState& state, WindowInfoSink& sink) {
  std::vector<const ShellWindow*> windows = state.onScreen();
  sink.expect(windows.size());
  WindowInfoRecord record;  // refilled per window, each value overwritten in place
  for (const ShellWindow* window : windows) {
    // Window numbers are signed on the wire; the Shell's ids stay far below 2^63.
    record.number = static_cast<std::int64_t>(window->id & 0x7fffffffffffffffull);
    record.ownerPid = ownerOf(window->pid);
    record.bounds = InfoBounds{window->frame};
    record.layer = layerOf(*window);
    record.isOnscreen = std::int64_t{1};
    record.alpha = std::clamp(window->alpha, 0.0, 1.0);
    sink.take(record);
  }
}

std::vector<bool> fullscreenDisplays(const ShellState& state, std::span<const Rect> displays) {
  std::vector<bool> fullscreen(displays.size(), false);
  std::vector<bool> decided(displays.size(), false);
  // The frontmost ordinary window on a display decides it.
  for (const ShellWindow* window : state.onScreen()) {
    if (layerOf(*window) != 0) continue;
    for (std::size_t i = 0; i < displays.size(); ++i) {
      if (decided[i] || !intersects(window->frame, displays[i])) continue;
      decided[i] = true;
      fullscreen[i] = window->fullscreen && covers(window->frame, displays[i]);
    }
  }
  return fullscreen;
}

std::optional<Rect> reservedStrip(const ShellState& state) {
  std::optional<Rect> best;
  double bestArea = 0;
  auto consider = [&](Rect strip) {
    if (strip.width <= 0 || strip.height <= 0) return;
    if (double area = strip.width * strip.height; area > bestArea) {
      bestArea = area;
      best = strip;
    }
  };
  for (const ShellMonitor& monitor : state.monitors()) {
    const Rect& b = monitor.bounds;
    const Rect& w = monitor.workArea;
    if (w.width <= 0 || w.height <= 0) continue;
    consider({b.x, b.y, b.width, w.y - b.y});                                     // top
    consider({b.x, w.y + w.height, b.width, b.y + b.height - (w.y + w.height)});  // bottom
    consider({b.x, b.y, w.x - b.x, b.height});                                    // left
    consider({w.x + w.width, b.y, b.x + b.width - (w.x + w.width), b.height});    // right
  }
  return best;
}

}  // namespace tovrin::platform::gnome
