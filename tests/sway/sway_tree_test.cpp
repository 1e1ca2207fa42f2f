// The tree mirror and what the services make of it, on a small tree of the shape sway
// writes: two outputs, a hidden workspace, the scratchpad, nested and floating views.

#include "helper/platform/backends/sway/sway_tree.h"
#include "helper/platform/shared/wayland/tree_services.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovrin::platform::sway {
namespace {

using nlohmann::json;
using namespace wayland;

// A leaf container with a 20-point title bar. As in sway's trees, rect is the content alone, so
// callers leave 20 points free above it. "visible" is true even for views on hidden workspaces, so
// leaving those out cannot rest on this flag.
json view(std::int64_t id, int pid, json rect, std::string appId = "", int fullscreen = 0) {
  return {{"id", id},
          {"type", "con"},
          {"pid", pid},
          {"app_id", appId},
          {"shell", "xdg_shell"},
          {"rect", rect},
          {"deco_rect", {{"x", 0}, {"y", 0}, {"width", rect["width"]}, {"height", 20}}},
          {"fullscreen_mode", fullscreen},
          {"focused", false},
          {"visible", true},
          {"nodes", json::array()},
          {"floating_nodes", json::array()},
          {"focus", json::array()}};
}

json box(int x, int y, int w, int h) {
  return {{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

// Single-element arrays are spelled json::array: a braced list of one json value may be
// taken as a copy of that value.
json sampleTree() {
  json split = {
      {"id", 12},
      {"type", "con"},
      {"rect", box(500, 0, 500, 500)},
      {"nodes", {view(13, 101, box(500, 20, 500, 230)), view(14, 102, box(500, 270, 500, 230))}},
      {"floating_nodes", json::array()},
      {"focus", {14, 13}}};
  json floatingView = view(11, 103, box(100, 120, 300, 200), "org.example.Float");
  floatingView["type"] = "floating_con";
  // A title bar is placed relative to the parent: here the workspace, at 0,0.
  floatingView["deco_rect"] = box(100, 100, 300, 20);
  json one = {{"id", 4},
              {"type", "workspace"},
              {"name", "1"},
              {"rect", box(0, 0, 1000, 500)},
              {"nodes", {view(10, 100, box(0, 20, 500, 480), "org.example.Tiled"), split}},
              {"floating_nodes", json::array({floatingView})},
              {"focus", {11, 10, 12}}};
  json nine = {{"id", 6},
               {"type", "workspace"},
               {"name", "9"},
               {"rect", box(0, 0, 1000, 500)},
               {"nodes", json::array({view(20, 104, box(0, 20, 1000, 480))})},
               {"floating_nodes", json::array()},
               {"focus", json::array({20})}};
  json focusedFullscreen = view(30, 105, box(1000, 0, 1000, 500), "org.example.Full", 1);
  focusedFullscreen["deco_rect"]["height"] = 0;
  focusedFullscreen["focused"] = true;
  json two = {{"id", 7},
              {"type", "workspace"},
              {"name", "2"},
              {"rect", box(1000, 30, 1000, 470)},  // a 30-point bar at the top
              {"nodes", {focusedFullscreen, view(31, 106, box(1000, 50, 1000, 450))}},
              {"floating_nodes", json::array()},
              {"focus", {30, 31}}};
  json scratch = {{"id", 2147483646},
                  {"type", "workspace"},
                  {"name", "__i3_scratch"},
                  {"nodes", json::array()},
                  {"floating_nodes", json::array({view(40, 99, box(0, 0, 100, 100))})},
                  {"focus", json::array()}};
  auto output = [](std::int64_t id, std::string name, json rect, std::string current, json nodes,
                   json focus) {
    return json{{"id", id},
                {"type", "output"},
                {"name", name},
                {"active", true},
                {"make", "Acme"},
                {"model", "M1"},
                {"serial", "S" + name},
                {"rect", rect},
                {"current_workspace", current},
                {"nodes", nodes},
                {"focus", focus}};
  };
  json i3 = {{"id", 2147483647},
             {"type", "output"},
             {"name", "__i3"},
             {"nodes", json::array({scratch})},
             {"focus", json::array()}};
  return {{"id", 1},
          {"type", "root"},
          {"focus", {5, 3}},
          {"nodes",
           {i3, output(3, "HEADLESS-1", box(0, 0, 1000, 500), "1", {one, nine}, {4, 6}),
            output(5, "HEADLESS-2", box(1000, 0, 1000, 500), "2", json::array({two}),
                   json::array({7}))}}};
}

std::vector<std::int64_t> idsOf(const CompositorTree& tree) {
  std::vector<std::int64_t> ids;
  for (const View& v : tree.views) ids.push_back(v.id);
  return ids;
}

TEST(SwayTree, ListsVisibleViewsFullscreenThenFloatingThenTiledInFocusOrder) {
  std::optional<CompositorTree> tree = parseTree(sampleTree());
  ASSERT_TRUE(tree);
  // The focused output first; hidden workspace 9 and the scratchpad are left out.
  EXPECT_EQ(idsOf(*tree), (std::vector<std::int64_t>{30, 31, 11, 10, 14, 13}));
  EXPECT_EQ(tree->views[2].place, ViewPlace::floating);
  EXPECT_EQ(tree->views[2].frame, (Rect{100, 100, 300, 220})) << "the title bar is included";
  EXPECT_EQ(tree->views[0].frame, (Rect{1000, 0, 1000, 500}));
  EXPECT_EQ(tree->focusedPid, 105);
  EXPECT_EQ(tree->focusedWorkspace, 7);
  // Every view's process is known, on screen or not.
  for (pid_t pid : {99, 100, 101, 102, 103, 104, 105, 106}) EXPECT_TRUE(tree->owners.contains(pid));
  ASSERT_EQ(tree->outputs.size(), 2u);
  EXPECT_EQ(tree->outputs[0].name, "HEADLESS-1") << "outputs keep the tree's order";

  // A tree without visibility flags (i3 writes none): a tab that is not shown is hidden.
  json tabbed = sampleTree();
  json& split = tabbed["nodes"][1]["nodes"][0]["nodes"][1];
  split["layout"] = "tabbed";
  for (json& v : split["nodes"]) v.erase("visible");
  std::optional<CompositorTree> withTabs = parseTree(tabbed);
  ASSERT_TRUE(withTabs);
  for (const View& v : withTabs->views) EXPECT_EQ(v.visible, v.id != 13) << v.id;
}

// An empty result is kept for text that is not JSON or whose top level is not a root object; flaws
// deeper down still give a tree.
TEST(SwayTree, RejectsWhatIsNotATree) {
  EXPECT_FALSE(parseTree(std::string("not json")));
  EXPECT_FALSE(parseTree(std::string(R"({"type":"output"})")));
  EXPECT_FALSE(parseTree(std::string("[]")));
  // Members of the wrong kind are taken as missing.
  auto odd = parseTree(
      std::string(R"({"type":"root","nodes":[{"type":"output","name":"X","rect":7,"nodes":"no",)"
                  R"("current_workspace":3}],"focus":[null]})"));
  ASSERT_TRUE(odd);
  EXPECT_TRUE(odd->views.empty());
}

// A client's bytes in a tree nested past the parser's usual 1024 levels: the text is
// repaired and read all the same, and the reader serves ordinary trees after it.
TEST(SwayTree, ADeepTreeWithTextThatIsNotUTF8IsReadRepaired) {
  for (int depth : {1, 5000}) {
    SCOPED_TRACE(depth);
    std::string nested;
    for (int i = 0; i < depth; ++i)
      nested += R"({"id":)" + std::to_string(1000 + i) + R"(,"nodes":[)";
    nested += "{\"id\":7,\"pid\":42,\"app_id\":\"bad\xff\xfeid\"}";
    for (int i = 0; i < depth; ++i) nested += "]}";
    std::string text = R"({"type":"root","nodes":[{"id":2,"name":"FAKE-1","current_workspace":"1",)"
                       R"("nodes":[{"id":3,"name":"1","nodes":[)" +
                       nested + "]}]}]}";
    std::optional<CompositorTree> tree = parseTree(text);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->views.size(), 1u);
    EXPECT_EQ(tree->views[0].appId, "bad\uFFFD\uFFFDid");
    EXPECT_EQ(tree->owners.at(42).viewId, 7);
  }
  EXPECT_EQ(idsOf(*parseTree(sampleTree())), (std::vector<std::int64_t>{30, 31, 11, 10, 14, 13}));
}

TEST(SwayServices, SpacesDockAndDisplaysFollowTheTree) {
  CompositorTree tree = *parseTree(sampleTree());
  std::vector<SpaceRecord> spaces = spacesOf(tree);
  ASSERT_EQ(spaces.size(), 2u);
  EXPECT_EQ(spaces[0].currentSpaceType, 0);
  EXPECT_EQ(spaces[1].currentSpaceType, 4);
  EXPECT_EQ(dockOf(tree), (Rect{1000, 0, 1000, 30}));

  std::vector<TreeDisplay> displays = displaysOf(tree);
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_NE(displays[0].id, displays[1].id);
  EXPECT_EQ(mainDisplayOf(displays), displays[0].id) << "the output at 0,0";
  EXPECT_EQ(spaces[1].displayIdentifier, displays[1].uuid);
  // Stable: the same output gives the same id in another tree.
  EXPECT_EQ(displaysOf(*parseTree(sampleTree()))[1].id, displays[1].id);

  // A view fullscreen over every output lies in front of everything and fills all.
  json global = sampleTree();
  global["nodes"][1]["nodes"][0]["nodes"][0]["fullscreen_mode"] = 2;
  CompositorTree wide = *parseTree(global);
  EXPECT_EQ(wide.views.front().id, 10);
  for (const SpaceRecord& space : spacesOf(wide)) EXPECT_EQ(space.currentSpaceType, 4);

  // Without a bar nothing is reserved.
  json bare = sampleTree();
  bare["nodes"][2]["nodes"][0]["rect"] = box(1000, 0, 1000, 500);
  EXPECT_FALSE(dockOf(*parseTree(bare)));
}

}  // namespace
}  // namespace tovrin::platform::sway
