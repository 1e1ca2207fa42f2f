// The real helper's pushed snapshots on the headless sway show what sway raises no IPC
// event for: a floating window the client draws at another size, one moved by a
// command, a title bar put on.

#include "tests/support/helper_lines.h"
#include "tests/sway/sway_helper_options.h"
#include "tests/sway/sway_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// The window of `pid` in a pushed snapshot as its bounds; null when it is not there.
json frameIn(const json& snapshot, pid_t pid) {
  for (const json& window : snapshot["windows"]) {
    if (window["pid"] == pid) return {window["x"], window["y"], window["w"], window["h"]};
  }
  return nullptr;
}

bool pushed(const json& line) {
  return line["type"] == "snapshot" && line["id"].is_null();
}

TEST(SwayTicks, PushedSnapshotsSeeChangesSwayTellsOfByNoEvent) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 25"));
  auto client = sway.waylandClient();
  ASSERT_EQ(client->command("map w 300 200 org.tovrin.Ticks"), "ok");
  ASSERT_TRUE(sway.command("[app_id=org.tovrin.Ticks] floating enable"));
  ASSERT_EQ(client->command("sync"), "ok");  // its floating size committed
  // A still desktop is read again at least once per two resynchronisation intervals.
  HelperOptions options = onSway(sway);
  options.arguments = {"--resync-ms=1000"};
  HelperLines helper(options);
  helper.process().write(R"({"type":"setPollRate","id":1,"hz":10})"
                         "\n");
  json frame;
  for (int ticks = 0; frame.is_null(); ++ticks) {
    ASSERT_LT(ticks, 50) << "the window was not pushed";
    json line = helper.waitFor(pushed, 5.0);
    ASSERT_FALSE(line.is_null()) << "no pushed snapshot";
    frame = frameIn(line, client->pid());
  }

  const struct {
    const char* what;
    std::function<bool()> change;
    std::function<bool(const json& frame)> shows;  // x, y, w, h
  } cases[] = {
      {"the client draws itself at another size",
       [&] { return client->command("resize w 420 280") == "ok"; },
       [](const json& f) { return f[2] == 420 && f[3] == 280; }},
      {"moved by a command",
       [&] { return sway.command("[app_id=org.tovrin.Ticks] move position 40 60"); },
       [](const json& f) { return f[0] == 40 && f[1] == 60; }},
      {"a title bar put on",
       [&] { return sway.command("[app_id=org.tovrin.Ticks] border normal"); },
       [](const json& f) { return f[3] > 280; }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.change()) << c.what;
    // Within a few seconds of pushes at most; no command of the host reads the tree.
    int ticks = 0;
    json now = frame;
    for (; ticks < 50 && !(now.is_array() && c.shows(now)); ++ticks) {
      json line = helper.waitFor(pushed, 5.0);
      ASSERT_FALSE(line.is_null()) << "no pushed snapshot";
      now = frameIn(line, client->pid());
    }
    std::printf("%s: seen on push %d (10 per second)\n", c.what, ticks);
    EXPECT_TRUE(now.is_array() && c.shows(now)) << c.what << ": " << now.dump();
    frame = now;
    // The desktop stays still a while before the next change; the pushes of that while
    // are passed over.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(helper.roundTrip(100));
  }
}

}  // namespace
}  // namespace tovrin::testing
