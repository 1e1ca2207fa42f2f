// The GNOME backend's reading of the extension's state, without a Shell.

#include "helper/platform/backends/gnome/shell_state.h"
#include "helper/platform/backends/gnome/gnome_backend.h"

#include <gtest/gtest.h>

namespace tovrin::platform::gnome {
namespace {

// Builds window and monitor records by hand, feeds them to a ShellState through replace or apply,
// and checks what the readers derive from it, such as the visible list, the layers and the
// reserved strip. Two displays stand side by side, the second starting at x 1920 where the first
// ends. window makes one record and stateOf turns a front-to-back list into a whole state, so a
// test changes just the fields it is about. The session check at the end needs no state and works
// on two strings.
const Rect left{0, 0, 1920, 1080};
const Rect right{1920, 0, 1280, 1024};

ShellWindow window(std::uint64_t id, Rect frame, WindowKind kind = WindowKind::ordinary) {
  ShellWindow w;
  w.id = id;
  // Window 2 gets pid 102, so a reader that returned the id in place of the pid would be noticed.
  w.pid = static_cast<pid_t>(100 + id);
  w.frame = frame;
  w.kind = static_cast<std::uint32_t>(kind);
  w.workspace = 0;
  return w;
}

// Windows given front to back.
ShellState stateOf(std::vector<ShellWindow> windows, std::int32_t workspace = 0) {
  ShellChange change;
  // The ids are copied before the next line moves the vector away; the other way round the stack
  // would be empty.
  for (const ShellWindow& w : windows) change.stack.push_back(w.id);
  change.windows = std::move(windows);
  change.workspace = workspace;
  // The first display's work area starts 32 down and is 1048 high, so a strip of 32 is reserved at
  // its top. The second's work area equals its frame and reserves nothing.
  change.monitors = {{0, true, left, {0, 32, 1920, 1048}}, {1, false, right, right}};
  ShellState state;
  state.replace(std::move(change));
  return state;
}

TEST(ShellState, ChangesReplaceRecordsDropClosedOnesAndTakeTheNewOrder) {
  ShellState state = stateOf({window(1, {10, 10, 100, 100}), window(2, {20, 20, 100, 100})});
  ShellChange change;
  ShellWindow moved = window(2, {50, 60, 100, 100});
  // Id 2 is already known, so its record is replaced; id 3 is new and is added. The stack below
  // then puts 3 in front of 2.
  change.windows = {moved, window(3, {0, 0, 10, 10})};
  change.closed = {1};
  change.stack = {3, 2};
  change.focus = 2;
  state.apply(change);
  ASSERT_EQ(state.onScreen().size(), 2u);
  EXPECT_EQ(state.onScreen()[0]->id, 3u);
  EXPECT_EQ(state.onScreen()[1]->frame, moved.frame);
  EXPECT_EQ(state.find(1), nullptr);
  EXPECT_EQ(state.focusedPid(), moved.pid);
}

TEST(ShellState, OnlyWindowsShownOnTheActiveWorkspaceAreListed) {
  ShellWindow minimized = window(1, {0, 0, 100, 100});
  minimized.minimized = true;
  ShellWindow elsewhere = window(2, {0, 0, 100, 100});
  elsewhere.workspace = 1;
  ShellWindow everywhere = window(3, {0, 0, 100, 100});
  // Workspace -1 counts as being on every workspace, so this window is listed while workspace 0 is
  // active.
  everywhere.workspace = -1;
  ShellWindow unshown = window(4, {0, 0, 0, 0});
  ShellState state = stateOf({minimized, elsewhere, everywhere, unshown,
                              window(5, left, WindowKind::desktop), window(6, {1, 1, 5, 5})});
  std::vector<std::uint64_t> listed;
  for (const ShellWindow* w : state.onScreen()) listed.push_back(w->id);
  // What remains keeps the front-to-back order. Window 1 is minimized, 2 is on workspace 1, 4 has
  // an empty frame and 5 is the desktop.
  EXPECT_EQ(listed, (std::vector<std::uint64_t>{3, 6}));
}

TEST(ShellState, LayersFollowTheWindowKind) {
  ShellWindow above = window(1, left);
  above.above = true;
  ShellWindow fullscreenAbove = above;
  // Both flags are set here, and fullscreen wins: the layer falls from 3 back to 0.
  fullscreenAbove.fullscreen = true;
  EXPECT_EQ(layerOf(window(1, left)), 0);
  EXPECT_EQ(layerOf(above), 3);
  EXPECT_EQ(layerOf(fullscreenAbove), 0);
  EXPECT_EQ(layerOf(window(1, left, WindowKind::dock)), 20);
  EXPECT_EQ(layerOf(window(1, left, WindowKind::notification)), 25);
  EXPECT_EQ(layerOf(window(1, left, WindowKind::menu)), 101);
}

TEST(ShellState, AFullscreenWindowFillsItsDisplayUnlessAnOrdinaryWindowIsInFront) {
  ShellWindow full = window(1, left);
  full.fullscreen = true;
  ShellWindow fullElsewhere = full;
  fullElsewhere.workspace = 1;
  struct Case {
    const char* name;
    std::vector<ShellWindow> windows;  // front to back
    // One flag for each entry of displays, in the same order: left, then right.
    std::vector<bool> expected;
  } cases[] = {
      {"alone", {full}, {true, false}},
      {"ordinary window in front", {window(2, {100, 100, 300, 300}), full}, {false, false}},
      {"ordinary window on the other display",
       {window(2, {2000, 10, 300, 300}), full},
       {true, false}},
      {"menu in front", {window(2, {100, 100, 30, 30}, WindowKind::menu), full}, {true, false}},
      {"on another workspace", {fullElsewhere}, {false, false}},
      {"not fullscreen", {window(1, left)}, {false, false}},
  };
  const Rect displays[] = {left, right};
  for (const Case& c : cases) {
    EXPECT_EQ(fullscreenDisplays(stateOf(c.windows), displays), c.expected) << c.name;
  }
}

TEST(ShellState, TheDockIsTheLargestStripThePanelsReserve) {
  ShellState state = stateOf({});
  // The height is what the work area lacks: 1080 - 1048 = 32, at the top because the work area
  // starts at y 32.
  EXPECT_EQ(reservedStrip(state), (Rect{0, 0, 1920, 32}));

  ShellChange change;
  change.monitors = {{0, true, left, {0, 32, 1920, 1048}}, {1, false, right, {1920, 0, 1280, 964}}};
  state.apply(change);
  // The second display now reserves 1024 - 964 = 60 at its bottom edge. That beats the first
  // display's strip both in height (60 to 32) and in area (76800 to 61440).
  EXPECT_EQ(reservedStrip(state), (Rect{1920, 964, 1280, 60}));

  // The monitor list is replaced whole: if the second display's old entry survived, its strip
  // would still be found. With the work area equal to the frame the answer is no strip, not an
  // empty one.
  change.monitors = {{0, true, left, left}};
  state.apply(change);
  EXPECT_EQ(reservedStrip(state), std::nullopt);
}

TEST(GnomeSession, IsAWaylandSessionWhoseDesktopListNamesGnome) {
  // The desktop string is a colon-separated list compared entry by entry. "GNOME-Classic:GNOME"
  // passes by its second entry, while "GNOMEISH" merely begins with the name and fails. Without a
  // Wayland display the desktop name does not help.
  EXPECT_TRUE(gnomeSessionLikely("wayland-0", "GNOME"));
  EXPECT_TRUE(gnomeSessionLikely("wayland-0", "ubuntu:GNOME"));
  EXPECT_TRUE(gnomeSessionLikely("wayland-0", "GNOME-Classic:GNOME"));
  EXPECT_FALSE(gnomeSessionLikely("", "GNOME"));
  EXPECT_FALSE(gnomeSessionLikely("wayland-0", "KDE"));
  EXPECT_FALSE(gnomeSessionLikely("wayland-0", "GNOMEISH"));
  EXPECT_FALSE(gnomeSessionLikely("wayland-0", ""));
}

}  // namespace
}  // namespace tovrin::platform::gnome
