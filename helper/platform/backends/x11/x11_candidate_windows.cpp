#include "helper/platform/backends/x11/x11_candidate_windows.h"

namespace tovrin::platform::x11 {

void CandidateWindows::watch(xcb_window_t frame, std::span<const xcb_window_t> windows) {
  forgetFrame(frame);
  if (windows.empty()) return;
  std::unordered_set<xcb_window_t>& watched = windows_[frame];
  for (xcb_window_t window : windows) {
    // A window moved here from another frame's tree is that frame's no longer.
    if (auto [entry, added] = frames_.try_emplace(window, frame);
        !added && entry->second != frame) {
      if (auto other = windows_.find(entry->second); other != windows_.end()) {
        other->second.erase(window);
        if (other->second.empty()) windows_.erase(other);
      }
      entry->second = frame;
    }
    watched.insert(window);
  }
}

std::optional<xcb_window_t> CandidateWindows::frameOf(xcb_window_t window) const {
  auto found = frames_.find(window);
  if (found == frames_.end()) return std::nullopt;
  return found->second;
}

void CandidateWindows::forgetWindow(xcb_window_t window) {
  auto found = frames_.find(window);
  if (found == frames_.end()) return;
  if (auto watched = windows_.find(found->second); watched != windows_.end()) {
    watched->second.erase(window);
    if (watched->second.empty()) windows_.erase(watched);
  }
  frames_.erase(found);
}

void CandidateWindows::forgetFrame(xcb_window_t frame) {
  auto watched = windows_.find(frame);
  if (watched == windows_.end()) return;
  for (xcb_window_t window : watched->second) frames_.erase(window);
  windows_.erase(watched);
}

}  // namespace tovrin::platform::x11
