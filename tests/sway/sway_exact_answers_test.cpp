// The real helper on a headless sway: changes the compositor raises no IPC event for
// (resizes, floating moves, layout changes) are in the very next answer.

#include "tests/support/helper_lines.h"
#include "tests/sway/sway_helper_options.h"
#include "tests/sway/sway_session.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// The window of `pid` in a snapshot, or null.
json windowOf(const json& snapshot, pid_t pid) {
  for (const json& window : snapshot["windows"]) {
    if (window["pid"] == pid) return window;
  }
  return {};
}

std::string frameOf(const json& window) {
  if (window.is_null()) return "none";
  return window["x"].dump() + "," + window["y"].dump() + " " + window["w"].dump() + "x" +
         window["h"].dump();
}

std::string con(pid_t pid) {
  return "[pid=" + std::to_string(pid) + "] ";
}

TEST(SwayExactAnswers, ChangesWithoutAnEventAreInTheNextSnapshot) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 21"));
  auto left = sway.waylandClient();
  auto right = sway.waylandClient();
  ASSERT_EQ(left->command("map l 300 200 org.tovrin.Left"), "ok");
  ASSERT_EQ(right->command("map r 300 200 org.tovrin.Right"), "ok");
  HelperLines helper(onSway(sway));
  ASSERT_TRUE(helper.waitForDesktop());

  struct Change {
    std::string command;
    pid_t pid;
    std::string frame;  // the frame of `pid` in the snapshot asked for right after
  };
  int id = 0;
  for (const Change& change : {
           Change{con(left->pid()) + "resize grow width 300 px", left->pid(), "0,0 940x720"},
           Change{con(left->pid()) + "resize shrink width 300 px", right->pid(), "640,0 640x720"},
           Change{con(right->pid()) + "floating enable, " + con(right->pid()) +
                      "resize set 400 300, " + con(right->pid()) + "move position 100 50",
                  right->pid(), ""},
           Change{con(right->pid()) + "move position 200 150", right->pid(), ""},
       }) {
    SCOPED_TRACE(change.command);
    ASSERT_TRUE(sway.command(change.command));
    // What sway's own tree says now is what the next reply must say.
    std::string expected = change.frame;
    if (expected.empty()) {
      json tree = json::parse(sway.tree());
      std::vector<const json*> pending = {&tree};
      while (!pending.empty()) {
        const json* node = pending.back();
        pending.pop_back();
        if ((*node).value("pid", 0) == change.pid) {
          const json& rect = (*node)["rect"];
          const json& title = (*node)["deco_rect"];
          expected = rect["x"].dump() + "," +
                     std::to_string(rect["y"].get<int>() - title["height"].get<int>()) + " " +
                     rect["width"].dump() + "x" +
                     std::to_string(rect["height"].get<int>() + title["height"].get<int>());
        }
        for (const char* key : {"nodes", "floating_nodes"}) {
          if (node->contains(key))
            for (const json& child : (*node)[key]) pending.push_back(&child);
        }
      }
    }
    json snapshot =
        helper.request(R"({"type":"snapshot","id":)" + std::to_string(++id) + "}", "snapshot");
    EXPECT_EQ(frameOf(windowOf(snapshot, change.pid)), expected);
  }
}

// The container id and title-bar height sway gives the view titled `title`.
std::pair<std::int64_t, int> viewTitled(const json& tree, const std::string& title) {
  std::vector<const json*> pending = {&tree};
  while (!pending.empty()) {
    const json* node = pending.back();
    pending.pop_back();
    if (node->contains("name") && (*node)["name"] == title && node->contains("pid"))
      return {(*node)["id"].get<std::int64_t>(), (*node)["deco_rect"]["height"].get<int>()};
    for (const char* key : {"nodes", "floating_nodes"}) {
      if (node->contains(key))
        for (const json& child : (*node)[key]) pending.push_back(&child);
    }
  }
  return {0, 0};
}

// Three views in one container; the last mapped, "c", has the focus.
TEST(SwayExactAnswers, TabsAndStacksShowOneViewEachFramedWithItsOwnTitleBar) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 22"));
  auto client = sway.waylandClient();
  for (const char* name : {"a", "b", "c"})
    ASSERT_EQ(client->command(std::string("map ") + name + " 300 200 org.tovrin.Tab"), "ok");
  HelperLines helper(onSway(sway));
  int id = 0;
  for (const char* layout : {"layout tabbed", "layout stacking"}) {
    SCOPED_TRACE(layout);
    ASSERT_TRUE(sway.command(layout));
    json tree = json::parse(sway.tree());
    json snapshot =
        helper.request(R"({"type":"snapshot","id":)" + std::to_string(++id) + "}", "snapshot");
    int index = 0;
    for (const char* name : {"a", "b", "c"}) {
      auto [wid, title] = viewTitled(tree, name);
      // Tabs sit side by side above the one view shown; stacked titles one above another.
      int top = std::string(layout) == "layout tabbed" ? 0 : index * title;
      json window;
      for (const json& w : snapshot["windows"]) {
        if (w["wid"] == wid) window = w;
      }
      EXPECT_EQ(frameOf(window), "0," + std::to_string(top) + " 1280x" + std::to_string(720 - top))
          << name;
      EXPECT_EQ(window.value("onScreen", false), std::string(name) == "c") << name;
      ++index;
    }
  }
}

}  // namespace
}  // namespace tovrin::testing
