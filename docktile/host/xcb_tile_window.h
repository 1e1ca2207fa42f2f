#pragma once
// An X11 window that shows the tile's content, drawn over a dark Dock-like background.

#include <xcb/xcb.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace tovrin::docktile {

class XcbTileWindow {
 public:
  // Nothing when no display answers or its visual is not 24-bit true colour.
  static std::unique_ptr<XcbTileWindow> open(std::uint32_t width, std::uint32_t height);
  ~XcbTileWindow();
  XcbTileWindow(const XcbTileWindow&) = delete;
  XcbTileWindow& operator=(const XcbTileWindow&) = delete;

  int fd() const;
  std::uint32_t id() const { return window_; }

  void show(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);
  // Serves pending events (redrawing on exposure); false once the connection broke.
  bool handleEvents();

 private:
  XcbTileWindow(xcb_connection_t* connection, const xcb_screen_t& screen, std::uint32_t width,
                std::uint32_t height);
  void draw();

  xcb_connection_t* connection_;
  std::uint32_t window_ = 0;
  std::uint32_t gc_ = 0;
  std::uint8_t depth_ = 24;
  bool msbFirst_ = false;
  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> pixels_;  // the content in the server's 32-bit layout
};

}  // namespace tovrin::docktile
