#pragma once
// The windows inside frames without a client that were checked for WM_STATE, by window
// and by frame: a window manager may set WM_STATE after mapping the frame, and only an
// event on the window itself says so. Each is forgotten when it goes or its frame does,
// at the cost of what is forgotten.

#include <xcb/xcb.h>

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace tovrin::platform::x11 {

class CandidateWindows {
 public:
  // The windows checked in `frame` now, in place of those checked before.
  void watch(xcb_window_t frame, std::span<const xcb_window_t> windows);
  std::optional<xcb_window_t> frameOf(xcb_window_t window) const;
  void forgetWindow(xcb_window_t window);  // destroyed, or moved out of its frame
  void forgetFrame(xcb_window_t frame);    // gone, or holding a client now
  std::size_t size() const { return frames_.size(); }

 private:
  std::unordered_map<xcb_window_t, xcb_window_t> frames_;                       // window -> frame
  std::unordered_map<xcb_window_t, std::unordered_set<xcb_window_t>> windows_;  // frame -> windows
};

}  // namespace tovrin::platform::x11
