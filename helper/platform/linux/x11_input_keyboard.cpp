#include "helper/platform/linux/x11_input_keyboard.h"

#include <cstdlib>

// One of xkb.h's fields is named after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace tovrin::platform::x11 {

bool useKeyboardExtension(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &xcb_xkb_id);
  if (data == nullptr || data->present == 0) return false;
  xcb_generic_error_t* error = nullptr;
  xcb_xkb_use_extension_reply_t* reply = xcb_xkb_use_extension_reply(
      connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
      &error);
  const bool supported = reply != nullptr && reply->supported != 0;
  std::free(reply);
  std::free(error);
  return supported;
}

std::optional<std::uint8_t> keyboardModifiers(xcb_connection_t* connection) {
  xcb_generic_error_t* error = nullptr;
  xcb_xkb_get_state_reply_t* reply = xcb_xkb_get_state_reply(
      connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), &error);
  std::free(error);
  if (reply == nullptr) return std::nullopt;
  const std::uint8_t modifiers = reply->mods;
  std::free(reply);
  return modifiers;
}

}  // namespace tovrin::platform::x11
