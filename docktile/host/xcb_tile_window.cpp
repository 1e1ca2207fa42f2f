/*
 * Opens an X11 window and keeps it painted with the last picture given to it. open() turns away
 * displays whose pixel layout the code cannot produce, so the constructor need not check. show()
 * blends the picture over the background into pixels_, and draw() sends that buffer;
 * handleEvents() calls draw() again after an exposure, without needing the caller's pixels. The
 * owner watches fd() and calls handleEvents() when it becomes readable.
 */
#include "docktile/host/xcb_tile_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tovrin::docktile {
namespace {

constexpr std::uint8_t background[3] = {0x33, 0x33, 0x33};
constexpr std::string_view title = "TovrinDockTile";

const xcb_visualtype_t* findVisual(const xcb_screen_t& screen) {
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem;
       xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
         xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen.root_visual) return visuals.data;
    }
  }
  return nullptr;
}

// Depth alone does not fix the storage size: a server may pack depth 24 into 24 bits, while
// pixels_ holds four bytes per pixel.
bool thirtyTwoBitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
       xcb_format_next(&formats)) {
    if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32;
  }
  return false;
}

}  // namespace

std::unique_ptr<XcbTileWindow> XcbTileWindow::open(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || std::getenv("DISPLAY") == nullptr) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  // xcb_connect returns an object even on failure, so the error must be queried and the object
  // still released.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection);
  auto screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  const xcb_visualtype_t* visual = screens.rem ? findVisual(*screens.data) : nullptr;
  // These exact masks are what let show() place colour bytes at fixed positions instead of
  // shifting by mask.
  if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR ||
      visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF ||
      !thirtyTwoBitsPerPixel(setup, screens.data->root_depth)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<XcbTileWindow>(
      new XcbTileWindow(connection, *screens.data, width, height));
}

XcbTileWindow::XcbTileWindow(xcb_connection_t* connection, const xcb_screen_t& screen,
                             std::uint32_t width, std::uint32_t height)
    : connection_(connection),
      depth_(screen.root_depth),
      msbFirst_(xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST),
      width_(width),
      height_(height),
      pixels_(std::size_t{width} * height * 4) {
  window_ = xcb_generate_id(connection_);
  const std::uint32_t backgroundPixel =
      (background[0] << 16) | (background[1] << 8) | background[2];
  // The server reads the values in ascending order of their mask bits, so the background pixel
  // must precede the event mask.
  const std::uint32_t values[] = {backgroundPixel,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen.root, 0, 0,
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(title.size()), title.data());
  gc_ = xcb_generate_id(connection_);
  xcb_create_gc(connection_, gc_, window_, 0, nullptr);
  xcb_map_window(connection_, window_);
  xcb_flush(connection_);
}

XcbTileWindow::~XcbTileWindow() {
  // Closing the connection also makes the server free the window and graphics context.
  xcb_disconnect(connection_);
}

int XcbTileWindow::fd() const {
  return xcb_get_file_descriptor(connection_);
}

// The picture is not scaled: what exceeds the window is cut off, and uncovered pixels show the
// background. rgba is not kept after the call.
void XcbTileWindow::show(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  for (std::uint32_t y = 0; y < height_; ++y) {
    for (std::uint32_t x = 0; x < width_; ++x) {
      std::uint8_t mixed[3] = {background[0], background[1], background[2]};
      if (x < width && y < height) {
        const std::uint8_t* from = rgba + (std::size_t{y} * width + x) * 4;
        for (int c = 0; c < 3; ++c) {
          // Straight alpha blend; adding 127 rounds to nearest. For example, 255 at alpha 128 over
          // 51 gives (32640 + 6477 + 127) / 255 = 153.
          mixed[c] = static_cast<std::uint8_t>(
              (from[c] * from[3] + background[c] * (255 - from[3]) + 127) / 255);
        }
      }
      std::uint8_t* to = &pixels_[(std::size_t{y} * width_ + x) * 4];
      // 0x00RRGGBB in the server's byte order.
      if (msbFirst_) {
        to[1] = mixed[0], to[2] = mixed[1], to[3] = mixed[2];
      } else {
        to[0] = mixed[2], to[1] = mixed[1], to[2] = mixed[0];
      }
    }
  }
  draw();
}

void XcbTileWindow::draw() {
  // Requests have a size limit: send the picture in bands of rows that fit.
  const std::size_t maxRequestBytes = std::size_t{xcb_get_maximum_request_length(connection_)} * 4;
  const std::size_t rowBytes = std::size_t{width_} * 4;
  // The 64 bytes leave room for the request header. With a limit of 262140 bytes and a width of
  // 128, a band is 262076 / 512 = 511 rows. The minimum of 1 keeps the loop advancing.
  const std::uint32_t bandRows =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, (maxRequestBytes - 64) / rowBytes));
  for (std::uint32_t top = 0; top < height_; top += bandRows) {
    const std::uint32_t rows = std::min(bandRows, height_ - top);
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                  static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(rows), 0,
                  static_cast<std::int16_t>(top), 0, depth_,
                  static_cast<std::uint32_t>(rows * rowBytes), &pixels_[top * rowBytes]);
  }
  xcb_flush(connection_);
}

bool XcbTileWindow::handleEvents() {
  bool exposed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    if ((event->response_type & 0x7F) == XCB_EXPOSE) exposed = true;
    std::free(event);
  }
  // Polling returns null both when the queue is empty and when the connection broke, so only this
  // check tells them apart. Several exposures in one batch cost a single redraw.
  if (xcb_connection_has_error(connection_)) return false;
  if (exposed) draw();
  return true;
}

}  // namespace tovrin::docktile
