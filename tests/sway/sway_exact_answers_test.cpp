// The real helper on a headless sway: changes the compositor raises no IPC event for
// (resizes, floating moves, layout changes) are in the very next answer.

#include "tests/sway/sway_session.h"
#include "tests/x11/helper_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrin::testing {
namespace {

using nlohmann::json;

HelperOptions onSway(SwaySession& sway) {
  HelperOptions options;
  options.environment = sway.helperEnvironment();
  return options;
}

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
          expected = rect["x"].dump() + "," + std::to_string(rect["y"].get<int>() -
                                                             title["height"].get<int>()) +
                     " " + rect["width"].dump() + "x" +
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

}  // namespace
}  // namespace tovrin::testing
