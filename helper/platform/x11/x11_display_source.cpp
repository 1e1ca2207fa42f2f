#include "helper/platform/x11/x11_display_source.h"

#include "helper/platform/queues.h"

namespace tovrin::platform::x11 {

DisplayListResult X11DisplaySource::activeDisplayList(std::span<std::uint32_t> buffer) {
  // Asking for the count is where a fresh reading starts; the ids follow from it. A
  // timer's tick takes the list RandR events and the desktop's own periodic re-read keep.
  const bool reread = buffer.empty() && !runningTimerWork();
  const std::vector<Monitor>& monitors = desktop_.monitors(reread);
  if (buffer.empty()) return {0, static_cast<std::uint32_t>(monitors.size())};
  std::size_t written = std::min(buffer.size(), monitors.size());
  for (std::size_t i = 0; i < written; ++i) buffer[i] = monitors[i].id;
  return {0, static_cast<std::uint32_t>(written)};
}

const Monitor* X11DisplaySource::find(std::uint32_t display) {
  for (const Monitor& monitor : desktop_.monitors()) {
    if (monitor.id == display) return &monitor;
  }
  return nullptr;
}

Rect X11DisplaySource::displayBounds(std::uint32_t display) {
  const Monitor* monitor = find(display);
  return monitor != nullptr ? monitor->bounds : Rect{};
}

std::uint32_t X11DisplaySource::mainDisplayId() {
  // Asked afresh, as the list is when a reply is built: a monitor replaced without a
  // RandR event would otherwise leave the main display's id one reading behind. A
  // timer's tick keeps to the list it already has.
  const std::vector<Monitor>& monitors = desktop_.monitors(!runningTimerWork());
  return monitors.empty() ? 0 : monitors.front().id;
}

std::vector<ScreenInfo> X11DisplaySource::screens() {
  std::vector<ScreenInfo> screens;
  for (const Monitor& monitor : desktop_.monitors()) {
    screens.push_back({monitor.id, 0.0, {monitor.bounds.width, monitor.bounds.height}});
  }
  return screens;
}

std::optional<std::string> X11DisplaySource::displayUUID(std::uint32_t display) {
  const Monitor* monitor = find(display);
  if (monitor == nullptr) return std::nullopt;
  return monitor->uuid;
}

void X11DisplaySource::registerReconfigurationCallback(std::function<void()> onChange) {
  desktop_.onDisplaysChanged(std::move(onChange));
}

}  // namespace tovrin::platform::x11
