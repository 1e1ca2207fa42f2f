#include "helper/fullscreen/fullscreen_detection.h"
#include "helper/fullscreen/fullscreen_report.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace tovrin::testing {
namespace {

using Ids = std::vector<std::uint32_t>;

// Every window gets wid 1, even when several stand in one list; the expectations here turn on pid,
// layer, frame and onScreen instead.
WindowEntry window(std::int32_t pid, Rect frame, std::int64_t layer = 0, bool onScreen = true) {
  return {.wid = 1, .pid = pid, .layer = layer, .frame = frame, .onScreen = onScreen};
}

TEST(RectsMatch, ToleranceIncludesItsBoundAndNaNNeverMatches) {
  const Rect display{0, 0, 1512, 982};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Rect other;
    bool expected;
  };
  // The tolerance applies to x, y, width and height one by one: {1, -1, 1513, 981} is off by 1 in
  // each and matches, although its right edge, 1514, lies 2 away. The last row runs from (1512,
  // 982) back to (0, 0), so once standardised it is the display itself.
  const Case cases[] = {
      {{0, 0, 1512, 982}, true},    {{1, -1, 1513, 981}, true},  // 1.0 on every edge still matches
      {{1.5, 0, 1512, 982}, false}, {{0, 1.5, 1512, 982}, false},
      {{0, 0, 1510.5, 982}, false}, {{0, 0, 1512, 983.5}, false},
      {{nan, 0, 1512, 982}, false}, {{1512, 982, -1512, -982}, true},  // compared standardised
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rectsMatch(c.other, display, 1.0), c.expected)
        << c.other.x << "," << c.other.y << "," << c.other.width << "," << c.other.height;
  }
  // The bound moves with the tolerance passed in: the offset of 1.5 that fails at 1.0 matches
  // here.
  EXPECT_TRUE(rectsMatch({1.5, 0, 1512, 982}, display, 1.5));
}

TEST(FullscreenDisplayIds, NotchStripCountsOnlyOnADisplayWithAnInset) {
  // The frame starts at y 32 and is 982 - 32 = 950 high, so it fills what a top inset of 32
  // leaves. Without the inset it is 32 off in y and in height, far beyond the tolerance of 1.0.
  const Rect belowNotch{0, 32, 1512, 950};
  const std::vector<WindowEntry> windows{window(42, belowNotch)};
  const std::vector<DisplayEntry> notched{{.id = 1, .bounds = {0, 0, 1512, 982}, .topInset = 32}};
  const std::vector<DisplayEntry> plain{{.id = 1, .bounds = {0, 0, 1512, 982}, .topInset = 0}};
  EXPECT_EQ(fullscreenDisplayIds(42, windows, notched, 1.0), Ids{1});
  EXPECT_EQ(fullscreenDisplayIds(42, windows, plain, 1.0), Ids{});
  // The full bounds still count on a notched display.
  EXPECT_EQ(fullscreenDisplayIds(42, {{window(42, {0, 0, 1512, 982})}}, notched, 1.0), Ids{1});
}

TEST(FullscreenDisplayIds, OnlyOnScreenLayerZeroWindowsOfTheProcessCount) {
  const Rect bounds{0, 0, 1920, 1080};
  const std::vector<DisplayEntry> displays{{.id = 3, .bounds = bounds}};
  EXPECT_EQ(fullscreenDisplayIds(42, {{window(42, bounds, 3)}}, displays, 1.0), Ids{});
  EXPECT_EQ(fullscreenDisplayIds(42, {{window(42, bounds, 0, false)}}, displays, 1.0), Ids{});
  EXPECT_EQ(fullscreenDisplayIds(42, {{window(43, bounds)}}, displays, 1.0), Ids{});
  // Alpha plays no part in the decision: a fully transparent window that fills the display still
  // counts.
  WindowEntry transparent = window(42, bounds);
  transparent.alpha = 0;
  EXPECT_EQ(fullscreenDisplayIds(42, {{transparent}}, displays, 1.0), Ids{3});
  EXPECT_EQ(fullscreenDisplayIds(42, {{window(42, bounds)}}, {}, 1.0), Ids{});
}

TEST(FullscreenDisplayIds, AWindowTheDesktopMaximisedOrTiledCoversNothing) {
  const Rect bounds{0, 0, 1920, 1080};
  const std::vector<DisplayEntry> displays{{.id = 3, .bounds = bounds}};
  WindowEntry maximised = window(42, bounds);
  maximised.placedByDesktop = true;
  EXPECT_EQ(fullscreenDisplayIds(42, {{maximised}}, displays, 1.0), Ids{});
  // A borderless window that sizes itself to the display (a game) still covers it, also
  // behind a maximised window of its own.
  EXPECT_EQ(fullscreenDisplayIds(42, {{maximised, window(42, bounds)}}, displays, 1.0), Ids{3});
}

TEST(FullscreenDisplayIds, ResultIsInDisplayOrderWithEachIdOnce) {
  const Rect left{-1440, 0, 1440, 900};
  const Rect right{0, 0, 1920, 1080};
  const std::vector<DisplayEntry> displays{{.id = 5, .bounds = left}, {.id = 9, .bounds = right}};
  // Windows find 9 first, then 5, and 9 twice.
  const std::vector<WindowEntry> windows{window(7, right), window(7, right), window(7, left)};
  EXPECT_EQ(fullscreenDisplayIds(7, windows, displays, 1.0), (Ids{5, 9}));
  // One window over two mirrored displays of identical bounds names both.
  const std::vector<DisplayEntry> mirrored{{.id = 2, .bounds = right}, {.id = 1, .bounds = right}};
  // The order is that of the display list, not of the numbers, so 2 comes before 1.
  EXPECT_EQ(fullscreenDisplayIds(7, {{window(7, right)}}, mirrored, 1.0), (Ids{2, 1}));
}

// In these lists type 4 makes a display count and type 0 does not. A display with an entry under
// its own UUID follows that entry alone; the others follow "Main".
TEST(FullscreenSpaceDisplayIds, OwnEntryWinsAndMainDecidesTheRest) {
  const std::vector<DisplayEntry> displays{
      {.id = 5, .bounds = {}}, {.id = 9, .bounds = {}}, {.id = 11, .bounds = {}}};
  const std::map<std::uint32_t, std::string> uuids{{5, "UUID-5"}, {9, "UUID-9"}};
  // The returned view points into the strings held by uuids, so the map has to outlive every use
  // of a result.
  UUIDLookup uuidOf = [&](std::uint32_t id) -> std::optional<std::string_view> {
    auto it = uuids.find(id);
    if (it == uuids.end()) return std::nullopt;
    return it->second;
  };
  // 5 has no entry, 11 has no UUID: both follow "Main"; 9's own entry says no.
  EXPECT_EQ(fullscreenSpaceDisplayIds(displays, {{"UUID-9", 0}, {"Main", 4}}, uuidOf),
            (Ids{5, 11}));
  EXPECT_EQ(fullscreenSpaceDisplayIds(displays, {{"UUID-9", 4}, {"Main", 0}}, uuidOf), Ids{9});
  // With no "Main" entry, display 11 has nothing to follow and is left out.
  EXPECT_EQ(fullscreenSpaceDisplayIds(displays, {{"UUID-5", 4}, {"UUID-9", 4}}, uuidOf),
            (Ids{5, 9}));
  EXPECT_EQ(fullscreenSpaceDisplayIds(displays, {}, uuidOf), Ids{});
}

// Between two states that are not fullscreen, a new front application is not reported. While
// fullscreen, a new or lost bundle id is, and so is a change in the ids, which compare as a
// sequence: {1, 2} to {2, 1} counts. With no previous state, even an empty one is reported.
TEST(ShouldReport, ReportsOnlyChangesTheHostCaresAbout) {
  using S = FullscreenState;
  const std::string a = "com.example.A";
  const std::string b = "com.example.B";
  struct Case {
    std::optional<S> previous;
    S current;
    bool expected;
  };
  const Case cases[] = {
      {S{false, a, {}}, S{false, b, {}}, false},
      {S{false, a, {}}, S{false, std::nullopt, {}}, false},
      {S{true, a, {1}}, S{true, a, {1}}, false},
      {S{true, a, {1}}, S{true, a, {1, 2}}, true},
      {S{true, a, {1, 2}}, S{true, a, {2, 1}}, true},
      {S{true, a, {1}}, S{true, b, {1}}, true},
      {S{true, a, {1}}, S{true, std::nullopt, {1}}, true},
      {S{true, std::nullopt, {1}}, S{true, std::nullopt, {1}}, false},
      {S{true, a, {1}}, S{false, a, {}}, true},
      {S{false, a, {}}, S{true, a, {1}}, true},
      {std::nullopt, S{false, std::nullopt, {}}, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(shouldReport(cases[i].previous, cases[i].current), cases[i].expected) << "case " << i;
  }
}

TEST(FullscreenLine, IdKeyOnlyWhenGiven) {
  EXPECT_EQ(fullscreenLine(std::nullopt, {false, std::nullopt, {}}),
            R"({"type":"frontmostFullscreen","value":false,"bundleId":null,"displayIds":[]})");
  // The quote in the bundle id must come out escaped, and 4294967295, the largest 32-bit id, must
  // be written unsigned and not as -1.
  EXPECT_EQ(fullscreenLine(-3, {true, "com.a\"b", {1, 4294967295u}}),
            R"({"type":"frontmostFullscreen","id":-3,"value":true,"bundleId":"com.a\"b",)"
            R"("displayIds":[1,4294967295]})");
}

}  // namespace
}  // namespace tovrin::testing
