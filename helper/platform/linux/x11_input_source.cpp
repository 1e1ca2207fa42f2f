#include "helper/platform/linux/x11_input_source.h"

#include "helper/platform/linux/x11_input_keyboard.h"

#include <xcb/screensaver.h>

#include <algorithm>
#include <limits>

namespace tovrin::platform::x11 {
namespace {

// Nobody reads this connection's event queue, so errors must not end up there.
template <typename ReplyType, typename Cookie>
Reply<ReplyType> take(xcb_connection_t* connection, Cookie cookie,
                      ReplyType* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  xcb_generic_error_t* error = nullptr;
  Reply<ReplyType> reply(read(connection, cookie, &error));
  std::free(error);
  return reply;
}

bool extensionPresent(xcb_connection_t* connection, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
  return data != nullptr && data->present != 0;
}

std::optional<InputKind> kindOfEventType(std::uint32_t type) {
  switch (type) {
    case eventType::keyDown:
      return InputKind::keys;
    case eventType::leftMouseDown:
      return InputKind::left;
    case eventType::rightMouseDown:
      return InputKind::right;
    case eventType::otherMouseDown:
      return InputKind::other;
    case eventType::scrollWheel:
      return InputKind::scrolls;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::uint64_t eventFlagsOfModifiers(std::uint32_t xkbModifiers) {
  std::uint64_t flags = 0;
  if ((xkbModifiers & XCB_MOD_MASK_SHIFT) != 0) flags |= eventFlagMask::shift;
  if ((xkbModifiers & XCB_MOD_MASK_LOCK) != 0) flags |= eventFlagMask::alphaShift;
  if ((xkbModifiers & XCB_MOD_MASK_CONTROL) != 0) flags |= eventFlagMask::control;
  if ((xkbModifiers & XCB_MOD_MASK_1) != 0) flags |= eventFlagMask::alternate;
  if ((xkbModifiers & XCB_MOD_MASK_4) != 0) flags |= eventFlagMask::command;
  return flags;
}

std::unique_ptr<X11InputSource> X11InputSource::open(const std::string& displayName,
                                                     std::shared_ptr<RawInputCounters> counters) {
  std::unique_ptr<Connection> connection = Connection::open(displayName);
  if (!connection) return nullptr;
  xcb_connection_t* c = connection->get();
  const bool keyboard = useKeyboardExtension(c);
  const bool screenSaver = extensionPresent(c, &xcb_screensaver_id);
  return std::unique_ptr<X11InputSource>(
      new X11InputSource(std::move(connection), std::move(counters), keyboard, screenSaver));
}

X11InputSource::X11InputSource(std::unique_ptr<Connection> connection,
                               std::shared_ptr<RawInputCounters> counters,
                               bool haveKeyboardExtension, bool haveScreenSaver)
    : connection_(std::move(connection)),
      counters_(std::move(counters)),
      haveKeyboardExtension_(haveKeyboardExtension),
      haveScreenSaver_(haveScreenSaver) {}

std::uint64_t X11InputSource::flagsState() {
  if (!haveKeyboardExtension_) return 0;
  if (auto modifiers = keyboardModifiers(connection_->get())) {
    lastFlags_ = eventFlagsOfModifiers(*modifiers);
  }
  return lastFlags_;
}

std::uint32_t X11InputSource::counterForEventType(std::uint32_t type) {
  std::optional<InputKind> kind = kindOfEventType(type);
  if (!kind || !counters_) return 0;
  return counters_->count(*kind);
}

std::optional<Point> X11InputSource::pointerLocation() {
  xcb_connection_t* c = connection_->get();
  auto pointer = take(c, xcb_query_pointer(c, connection_->root()), xcb_query_pointer_reply);
  if (!pointer) return std::nullopt;
  return Point{static_cast<double>(pointer->root_x), static_cast<double>(pointer->root_y)};
}

double X11InputSource::secondsSinceLastEventType(std::uint32_t type) {
  if (type == eventType::anyInput) {
    if (!haveScreenSaver_) return secondsSinceAnyCounted();
    xcb_connection_t* c = connection_->get();
    auto info = take(c, xcb_screensaver_query_info(c, connection_->root()),
                     xcb_screensaver_query_info_reply);
    // No answer: the server is gone, and so is the user.
    if (!info) return std::numeric_limits<double>::infinity();
    return static_cast<double>(info->ms_since_user_input) / 1000.0;
  }
  std::optional<InputKind> kind = kindOfEventType(type);
  if (!kind || !counters_) return std::numeric_limits<double>::infinity();
  return counters_->secondsSinceLast(*kind);
}

double X11InputSource::secondsSinceAnyCounted() const {
  double seconds = std::numeric_limits<double>::infinity();
  if (!counters_) return seconds;
  for (std::size_t kind = 0; kind < inputKindCount; ++kind) {
    seconds = std::min(seconds, counters_->secondsSinceLast(static_cast<InputKind>(kind)));
  }
  return seconds;
}

}  // namespace tovrin::platform::x11
