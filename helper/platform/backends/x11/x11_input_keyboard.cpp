#include "helper/platform/backends/x11/x11_input_keyboard.h"

#include "helper/platform/backends/x11/x11_connection.h"

#include <cstdlib>

// One of xkb.h's fields is named after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace tovrin::platform::x11 {

xcb_extension_t* keyboardExtension() {
  return &xcb_xkb_id;
}

bool useKeyboardExtension(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &xcb_xkb_id);
  if (data == nullptr || data->present == 0) return false;
  auto reply = take(connection,
                    xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
                    xcb_xkb_use_extension_reply);
  return reply != nullptr && reply->supported != 0;
}

std::uint8_t keyboardFirstEvent(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &xcb_xkb_id);
  return data != nullptr ? data->first_event : 0;
}

ModifierState readKeyboardModifiers(xcb_connection_t* connection) {
  const xcb_xkb_get_state_cookie_t cookie = xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD);
  auto reply = take(connection, cookie, xcb_xkb_get_state_reply);
  ModifierState state;
  state.sequence = cookie.sequence;
  if (reply != nullptr) state.modifiers = reply->mods;
  return state;
}

xcb_void_cookie_t selectModifierChanges(xcb_connection_t* connection, bool on) {
  xcb_xkb_select_events_details_t details{};
  details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE;
  details.stateDetails = on ? XCB_XKB_STATE_PART_MODIFIER_STATE : 0;
  return xcb_xkb_select_events_aux_checked(connection, XCB_XKB_ID_USE_CORE_KBD,
                                           XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &details);
}

xcb_void_cookie_t selectKeymapChanges(xcb_connection_t* connection) {
  const std::uint16_t parts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  return xcb_xkb_select_events_aux_checked(
      connection, XCB_XKB_ID_USE_CORE_KBD,
      XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY, 0, 0, parts, parts,
      &details);
}

bool isKeymapChange(const xcb_generic_event_t* event, std::uint8_t firstEvent) {
  const std::uint8_t type = event->response_type & 0x7f;
  if (type == XCB_MAPPING_NOTIFY) {
    const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
    return mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER;
  }
  if (firstEvent == 0 || type != firstEvent) return false;
  const auto* any = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
  return any->xkbType == XCB_XKB_MAP_NOTIFY || any->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY;
}

std::optional<std::uint8_t> modifiersOfEvent(const xcb_generic_event_t* event,
                                             std::uint8_t firstEvent) {
  if (firstEvent == 0 || (event->response_type & 0x7f) != firstEvent) return std::nullopt;
  const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
  if (state->xkbType != XCB_XKB_STATE_NOTIFY) return std::nullopt;
  return state->mods;
}

}  // namespace tovrin::platform::x11
