#include "helper/platform/backends/x11/x11_modifier_keys.h"

#include "helper/platform/backends/x11/x11_connection.h"

namespace tovrin::platform::x11 {

bool isModifierSymbol(std::uint32_t keysym) {
  return (keysym >= 0xffe1 && keysym <= 0xffee)     // Shift_L .. Hyper_R
         || (keysym >= 0xfe01 && keysym <= 0xfe13)  // ISO_Lock .. ISO_Level5_Lock
         || keysym == 0xff7e                        // Mode_switch
         || keysym == 0xff7f;                       // Num_Lock
}

ModifierKeys ModifierKeys::of(std::span<const xcb_keycode_t> modifierMap,
                              xcb_keycode_t firstKeycode, std::span<const xcb_keysym_t> keysyms,
                              int keysymsPerKeycode) {
  ModifierKeys keys;
  for (xcb_keycode_t code : modifierMap) {
    if (code != 0) keys.codes_.set(code);
  }
  if (keysymsPerKeycode <= 0) return keys;
  const auto perKey = static_cast<std::size_t>(keysymsPerKeycode);
  for (std::size_t row = 0; row * perKey < keysyms.size(); ++row) {
    const std::size_t code = firstKeycode + row;
    if (code >= keys.codes_.size()) break;
    for (std::size_t column = 0; column < perKey && row * perKey + column < keysyms.size();
         ++column) {
      if (isModifierSymbol(keysyms[row * perKey + column])) keys.codes_.set(code);
    }
  }
  return keys;
}

ModifierKeys ModifierKeys::read(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto modifiers = xcb_get_modifier_mapping(connection);
  auto symbols = xcb_get_keyboard_mapping(connection, setup->min_keycode,
                                          static_cast<std::uint8_t>(count > 0 ? count : 0));
  auto modifierReply = take(connection, modifiers, xcb_get_modifier_mapping_reply);
  auto symbolReply = take(connection, symbols, xcb_get_keyboard_mapping_reply);
  std::span<const xcb_keycode_t> modifierMap;
  if (modifierReply) {
    modifierMap = {
        xcb_get_modifier_mapping_keycodes(modifierReply.get()),
        static_cast<std::size_t>(xcb_get_modifier_mapping_keycodes_length(modifierReply.get()))};
  }
  std::span<const xcb_keysym_t> keysyms;
  int perKey = 0;
  if (symbolReply) {
    keysyms = {
        xcb_get_keyboard_mapping_keysyms(symbolReply.get()),
        static_cast<std::size_t>(xcb_get_keyboard_mapping_keysyms_length(symbolReply.get()))};
    perKey = symbolReply->keysyms_per_keycode;
  }
  return of(modifierMap, setup->min_keycode, keysyms, perKey);
}

}  // namespace tovrin::platform::x11
