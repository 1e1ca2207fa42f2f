#pragma once
// Which keys are modifiers in the current keyboard map. A modifier key raises a change
// of the modifier flags, not a key press, so the raw-event counter leaves it out. The
// set holds key codes only, and only those of modifier and lock keys; nothing else of
// the keyboard map is kept.

#include <xcb/xcb.h>

#include <bitset>
#include <cstdint>
#include <span>

namespace tovrin::platform::x11 {

// The modifier and lock key symbols: Shift, Control, Caps and Shift Lock, Meta, Alt,
// Super, Hyper, the ISO level, group and lock keys, Mode_switch and Num Lock.
bool isModifierSymbol(std::uint32_t keysym);

class ModifierKeys {
 public:
  // The keys named in the core modifier map (`modifierMap`, 0 for an empty slot) and
  // those with a modifier symbol in any column of the keyboard map (`keysyms`, rows of
  // `keysymsPerKeycode` from `firstKeycode` on).
  static ModifierKeys of(std::span<const xcb_keycode_t> modifierMap, xcb_keycode_t firstKeycode,
                         std::span<const xcb_keysym_t> keysyms, int keysymsPerKeycode);
  // The server's current maps; empty (every key counts) when it does not answer.
  static ModifierKeys read(xcb_connection_t* connection);

  bool contains(std::uint32_t keycode) const { return keycode < codes_.size() && codes_[keycode]; }

 private:
  std::bitset<256> codes_;
};

}  // namespace tovrin::platform::x11
