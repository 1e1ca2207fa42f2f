// Which keys of a keyboard map count as modifiers, and so not as key presses.

#include "helper/platform/backends/x11/x11_modifier_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovrin::platform::x11 {
namespace {

TEST(ModifierKeys, TheModifierAndLockSymbolsAreModifiers) {
  struct Case {
    std::uint32_t keysym;
    bool modifier;
  };
  for (const Case& c : std::vector<Case>{
           {0xffe1, true},   // Shift_L
           {0xffe5, true},   // Caps_Lock
           {0xffeb, true},   // Super_L
           {0xffee, true},   // Hyper_R
           {0xfe03, true},   // ISO_Level3_Shift
           {0xfe13, true},   // ISO_Level5_Lock
           {0xff7e, true},   // Mode_switch
           {0xff7f, true},   // Num_Lock
           {0xffe0, false},  // F35, just below
           {0xffef, false},  // just above Hyper_R
           {0xfe20, false},  // ISO_Left_Tab
           {0x0061, false},  // a
           {0xff0d, false},  // Return
           {0, false},       // NoSymbol
       }) {
    EXPECT_EQ(isModifierSymbol(c.keysym), c.modifier) << std::hex << c.keysym;
  }
}

TEST(ModifierKeys, TheModifierMapAndAModifierSymbolInAnyColumnMakeAKeyAModifier) {
  // Codes 8 to 12, two columns each: a/A, Shift_L, Return, a/ISO_Level3_Shift, q/Q.
  const std::vector<xcb_keysym_t> keysyms = {0x61, 0x41, 0xffe1, 0,    0xff0d,
                                             0,    0x61, 0xfe03, 0x71, 0x51};
  // Code 12 (q) was put in a modifier slot; the zeros are empty slots.
  const std::vector<xcb_keycode_t> modifierMap = {0, 12, 0, 0};
  const ModifierKeys keys = ModifierKeys::of(modifierMap, 8, keysyms, 2);
  EXPECT_FALSE(keys.contains(8));
  EXPECT_TRUE(keys.contains(9));
  EXPECT_FALSE(keys.contains(10));
  EXPECT_TRUE(keys.contains(11));
  EXPECT_TRUE(keys.contains(12));
  EXPECT_FALSE(keys.contains(0)) << "an empty slot names no key";
  EXPECT_FALSE(keys.contains(300));
}

TEST(ModifierKeys, AMapRunningPastTheLastKeyCodeIsCutThere) {
  const std::vector<xcb_keysym_t> keysyms(4, 0xffe1);  // four rows of Shift_L
  const ModifierKeys keys = ModifierKeys::of({}, 254, keysyms, 1);
  EXPECT_TRUE(keys.contains(254));
  EXPECT_TRUE(keys.contains(255));
  EXPECT_FALSE(ModifierKeys::of({}, 8, keysyms, 0).contains(8));
}

}  // namespace
}  // namespace tovrin::platform::x11
