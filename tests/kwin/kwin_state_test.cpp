// The KWin mirror in-process: what a report of our script turns into.

#include "helper/platform/backends/kwin/kwin_state.h"
#include "helper/platform/backends/kwin/kwin_windows.h"
#include "helper/platform/shared/wayland/tree_services.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovrin::platform::kwin {
namespace {

using nlohmann::json;

// Builds one window entry of a report. The extra fields are merged last, so they override the
// defaults: a type of "dock" in extra replaces "normal". Without extra the result is an ordinary
// window on the current desktop.
json window(const char* id, int pid, std::vector<double> frame, json extra = json::object()) {
  json w = {{"id", id}, {"pid", pid}, {"frame", frame}, {"type", "normal"}, {"current", true}};
  w.update(extra);
  return w;
}

// Two outputs side by side; a panel reserves 40 points at the bottom of the right one.
json report(json windows, const char* active = "") {
  // The order of the windows counts: the first entry is the frontmost. The active argument is the
  // id of a window, and the empty default names none.
  return {{"windows", windows},
          {"active", active},
          {"desktop", "1"},
          {"outputs",
           {{{"name", "Virtual-0"}, {"rect", {0, 0, 1920, 1080}}, {"work", {0, 0, 1920, 1080}}},
            {{"name", "Virtual-1"},
             {"rect", {1920, 0, 1920, 1080}},
             {"work", {1920, 0, 1920, 1040}}}}}};
}

// A refused report counts as a test failure but yields an empty state, so the caller goes on
// without reading an empty optional. The numbers come in by reference because a test that parses
// several reports must pass the same object to see windows recognised again.
KwinState parsed(const json& text, WindowNumbers& numbers) {
  std::optional<KwinState> state = parseReport(text.dump(), numbers);
  EXPECT_TRUE(state.has_value());
  return state.value_or(KwinState{});
}

// Runs the state through the record reader and hands back the plain vector, which keeps the
// front-to-back order of the report.
std::vector<WindowInfoRecord> recordsOf(const KwinState& state) {
  WindowInfoVector records;
  readWindowRecords(state, records);
  return std::move(records.records);
}

std::vector<std::int64_t> numbersOf(const std::vector<WindowInfoRecord>& records) {
  std::vector<std::int64_t> numbers;
  for (const auto& r : records) numbers.push_back(std::get<std::int64_t>(r.number));
  return numbers;
}

TEST(KwinState, ListsWhatIsOnScreenFrontToBackWithLayers) {
  WindowNumbers numbers;
  // Eight windows go in and {a}, {d}, {e}, {f} and {h} come out, in that order. Each of the three
  // others differs from an ordinary window in one field, so each shows one reason for being left
  // out.
  KwinState state =
      parsed(report({window("{a}", 10, {0, 0, 100, 100}, {{"type", "menu"}}),
                     window("{b}", 11, {0, 0, 100, 100}, {{"minimized", true}}),
                     window("{c}", 12, {0, 0, 100, 100}, {{"current", false}}),
                     window("{d}", 13, {0, 1040, 1920, 40}, {{"type", "dock"}}),
                     window("{e}", 14, {0, 0, 100, 100}, {{"keepAbove", true}}),
                     window("{f}", 15, {0, 0, 100, 100}, {{"type", "notification"}}),
                     window("{g}", 16, {0, 0, 100, 100}, {{"type", "other"}}),
                     window("{h}", 17, {5, 6, 7, 8}, {{"fullscreen", true}, {"keepAbove", true}})}),
             numbers);
  std::vector<WindowInfoRecord> records = recordsOf(state);
  // Minimized, on another desktop, or of no kind we list (the desktop): left out.
  ASSERT_EQ(records.size(), 5u);
  std::vector<std::int64_t> layers;
  for (const auto& r : records) layers.push_back(std::get<std::int64_t>(r.layer));
  // In order: a menu is 101, a dock 20, a window kept above 3, a notification 25. The last window
  // is both fullscreen and kept above and still gets 0, so fullscreen decides before keepAbove
  // does.
  EXPECT_EQ(layers, (std::vector<std::int64_t>{101, 20, 3, 25, 0}));
  EXPECT_EQ(std::get<std::int64_t>(records[4].ownerPid), 17);
  EXPECT_EQ(std::get<InfoBounds>(records[4].bounds).rect, (Rect{5, 6, 7, 8}));

  // A window keeps its number from report to report, whatever the order.
  std::vector<std::int64_t> first = numbersOf(records);
  // The same numbers object is passed again, with {h} moved from last to first and the new {z} put
  // between the known windows. Position in the list therefore cannot explain a matching number;
  // only the id can.
  KwinState again = parsed(report({window("{h}", 17, {0, 0, 1, 1}), window("{z}", 18, {0, 0, 1, 1}),
                                   window("{a}", 10, {0, 0, 1, 1}, {{"type", "menu"}})}),
                           numbers);
  std::vector<std::int64_t> second = numbersOf(recordsOf(again));
  EXPECT_EQ(second[0], first[4]);
  EXPECT_EQ(second[2], first[0]);
  EXPECT_NE(second[1], first[0]);
}

TEST(KwinState, FullscreenSpacesFollowTheFrontmostOrdinaryWindowOfEachOutput) {
  struct Case {
    const char* what;
    json windows;
    std::vector<std::int64_t> types;
  };
  json full = window("{f}", 20, {1920, 0, 1920, 1080}, {{"fullscreen", true}});
  std::vector<Case> cases = {
      {"fullscreen on the right output", json::array({full}), {0, 4}},
      {"an ordinary window in front", {window("{n}", 21, {2000, 10, 100, 100}), full}, {0, 0}},
      {"a panel in front does not count",
       {window("{p}", 22, {1920, 1040, 1920, 40}, {{"type", "dock"}}), full},
       {0, 4}},
      {"in front on the other output", {window("{n}", 21, {10, 10, 100, 100}), full}, {0, 4}},
      {"minimized",
       json::array(
           {window("{f}", 20, {1920, 0, 1920, 1080}, {{"fullscreen", true}, {"minimized", true}})}),
       {0, 0}},
      {"on another desktop",
       json::array(
           {window("{f}", 20, {1920, 0, 1920, 1080}, {{"fullscreen", true}, {"current", false}})}),
       {0, 0}},
  };
  for (const Case& c : cases) {
    WindowNumbers numbers;
    wayland::CompositorTree tree = treeOf(parsed(report(c.windows), numbers));
    std::vector<std::int64_t> types;
    for (const SpaceRecord& space : wayland::spacesOf(tree))
      types.push_back(*space.currentSpaceType);
    EXPECT_EQ(types, c.types) << c.what;
  }
}

TEST(KwinState, DockActiveWindowAndOwners) {
  WindowNumbers numbers;
  KwinState state = parsed(report({window("{b}", 30, {0, 0, 10, 10}, {{"desktopFile", "org.b"}}),
                                   window("{a}", 30, {0, 0, 10, 10}, {{"resourceClass", "B"}}),
                                   window("{c}", 31, {0, 0, 10, 10}, {{"minimized", true}})},
                                  "{a}"),
                           numbers);
  wayland::CompositorTree tree = treeOf(state);
  EXPECT_EQ(wayland::dockOf(tree), (Rect{1920, 1040, 1920, 40}));
  EXPECT_EQ(tree.focusedPid, 30);
  // The window with the lowest number speaks for its process; hidden ones count too.
  EXPECT_EQ(tree.owners.at(30).appId, "org.b");
  EXPECT_TRUE(tree.owners.contains(31));

  // An active window that is minimized is no frontmost.
  EXPECT_EQ(
      treeOf(parsed(report(json::array({window("{c}", 31, {0, 0, 1, 1}, {{"minimized", true}})}),
                           "{c}"),
                    numbers))
          .focusedPid,
      0);
}

TEST(KwinState, RefusesWhatIsNotAReportAndSkipsBadEntries) {
  WindowNumbers numbers;
  // Refusal covers an empty text, valid JSON that is no object, and JSON that is malformed or cut
  // short.
  for (const char* text : {"", "[]", "not json", "\"text\"", "{\"windows\":"}) {
    EXPECT_FALSE(parseReport(text, numbers).has_value()) << text;
  }
  // Bad entries cost only themselves. The number, the empty id, the frame with two values and the
  // negative width are dropped, while {n} stays with its pid set to 0. None of the three outputs
  // has a usable rectangle, and an active value that is no string counts as no active window.
  KwinState state = parsed(
      {{"windows",
        {1, window("", 1, {0, 0, 1, 1}), window("{x}", 2, {0, 0}), window("{n}", -5, {0, 0, 1, 1}),
         window("{w}", 3, {0, 0, -1, 1}), window("{ok}", 4, {0, 0, 1, 1})}},
       {"outputs", {{{"rect", {0, 0, 0, 0}}}, {{"rect", "no"}}, 7}},
       {"active", 12}},
      numbers);
  ASSERT_EQ(state.windows.size(), 2u);
  EXPECT_EQ(state.windows[0].pid, 0) << "a negative pid is none";
  EXPECT_EQ(state.windows[1].key, "{ok}");
  EXPECT_TRUE(state.outputs.empty());
  EXPECT_TRUE(state.activeKey.empty());
}

TEST(KwinState, RepairsBadBytesAndRefusesDeepNesting) {
  WindowNumbers numbers;
  std::optional<KwinState> repaired = parseReport(
      R"({"windows":[{"id":"{u}","pid":5,"frame":[0,0,10,10],"type":"normal",)"
      "\"resourceClass\":\"bad\xff\xfeid\",\"desktopFile\":\"x\xc3\"}],\"desktop\":\"1\"}",
      numbers);
  ASSERT_TRUE(repaired.has_value());
  ASSERT_EQ(repaired->windows.size(), 1u);
  EXPECT_EQ(repaired->windows[0].resourceClass, "bad\uFFFD\uFFFDid");
  EXPECT_EQ(repaired->windows[0].desktopFile, "x\uFFFD");

  auto nested = [](const char* key, int depth) {
    return "{\"" + std::string(key) + "\":" + std::string(depth, '[') + std::string(depth, ']') +
           "}";
  };
  struct Case {
    std::string text;
    bool taken;
  };
  const std::vector<Case> cases = {
      {nested("desktop", 100000), false},
      {nested("windows", 100000), false},
      {nested("desktop", maxReportDepth), false},
      {nested("desktop", maxReportDepth - 1), true},
      {"{\"desktop\":\"" + std::string(100000, '[') + "\"}", true},  // inside a text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseReport(c.text, numbers).has_value(), c.taken) << c.text.substr(0, 40);
  }
}

TEST(KwinState, PointerFromItsReportOrAFullOne) {
  EXPECT_EQ(parsePointer("[959,539.5]"), (Point{959, 539.5}));
  for (const char* text :
       {"", "[1]", "[1,2,3]", "[\"1\",2]", "{\"x\":1}", "[[1],2]", "[1e999,0]"}) {
    EXPECT_FALSE(parsePointer(text).has_value()) << text;
  }
  WindowNumbers numbers;
  EXPECT_EQ(parseReport(R"({"pointer":[10,20]})", numbers)->pointer, (Point{10, 20}));
  EXPECT_FALSE(parseReport(R"({"pointer":"no"})", numbers)->pointer.has_value());
}

}  // namespace
}  // namespace tovrin::platform::kwin
