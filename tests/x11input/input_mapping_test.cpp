// How X11 input maps onto the helper's kinds and flags, and the ancestor walk.

#include "helper/platform/backends/x11/responsible_process.h"
#include "helper/platform/backends/x11/x11_input_counters.h"
#include "helper/platform/backends/x11/x11_input_source.h"
#include "helper/platform/input_source.h"

#include <gtest/gtest.h>

#include <map>

namespace tovrin::platform::x11 {
namespace {

TEST(InputMapping, ButtonsCountAsClicksOfTheirKindOrAsScrolls) {
  // X11 numbers the middle button 2 and the right one 3, so 2 falls under other. Buttons 4 to 7
  // are the wheel, vertical then horizontal, and 0 is no button at all.
  const std::map<std::uint32_t, std::optional<InputKind>> expected = {
      {0, std::nullopt},       {1, InputKind::left},    {2, InputKind::other},
      {3, InputKind::right},   {4, InputKind::scrolls}, {5, InputKind::scrolls},
      {6, InputKind::scrolls}, {7, InputKind::scrolls}, {8, InputKind::other},
      {9, InputKind::other},   {255, InputKind::other},
  };
  for (const auto& [button, kind] : expected) EXPECT_EQ(kindOfButton(button), kind) << button;
}

TEST(InputMapping, AltIsOptionSuperIsCommandAndOtherModifiersAreIgnored) {
  namespace mask = eventFlagMask;
  EXPECT_EQ(eventFlagsOfModifiers(XCB_MOD_MASK_1), mask::alternate);
  EXPECT_EQ(eventFlagsOfModifiers(XCB_MOD_MASK_4), mask::command);
  // Flags add up: two modifiers held together give the union of their masks.
  EXPECT_EQ(eventFlagsOfModifiers(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL),
            mask::shift | mask::control);
  // Num lock (Mod2), Mod3 and Mod5 mean nothing here; caps lock is only caps lock.
  EXPECT_EQ(eventFlagsOfModifiers(XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_5), 0u);
  EXPECT_EQ(eventFlagsOfModifiers(XCB_MOD_MASK_LOCK), mask::alphaShift);
}

TEST(ResponsibleProcess, TheNearestStrictAncestorWithAWindowAnswers) {
  // 50 → 40 → 30 → 20 → 1
  const std::map<pid_t, pid_t> parents = {{50, 40}, {40, 30}, {30, 20}, {20, 1}, {1, 0}};
  // Stands in for /proc: a pid missing from the map has no known parent, which ends the walk.
  auto parentOf = [&](pid_t pid) -> std::optional<pid_t> {
    auto found = parents.find(pid);
    if (found == parents.end()) return std::nullopt;
    return found->second;
  };
  // The walk goes 50, 40, 30 and stops there; 20 is also in the set but farther away.
  EXPECT_EQ(nearestAncestorIn(50, {20, 30}, parentOf), 30);
  EXPECT_EQ(nearestAncestorIn(50, {50}, parentOf), 0);  // itself does not count
  // With nothing to match, the walk runs through 1 up to parent 0, and 0 means no ancestor was
  // found.
  EXPECT_EQ(nearestAncestorIn(50, {}, parentOf), 0);
  // Process 1 is still a candidate, so the walk must test it before it ends.
  EXPECT_EQ(nearestAncestorIn(50, {1}, parentOf), 1);
  EXPECT_EQ(nearestAncestorIn(77, {1}, parentOf), 0);  // gone: no parent to ask
}

TEST(ResponsibleProcess, ParentsComeFromProc) {
  EXPECT_EQ(parentPidOf(::getpid()), ::getppid());
  // No process has pid 0 under /proc, so the answer is none rather than a parent of 0.
  EXPECT_EQ(parentPidOf(0), std::nullopt);
}

}  // namespace
}  // namespace tovrin::platform::x11
