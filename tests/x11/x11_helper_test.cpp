// The real helper on the test desktop: what the host reads when real windows change.

#include "tests/desktop/test_client_process.h"
#include "tests/x11/helper_lines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tovrin::testing {
namespace {

using nlohmann::json;

json frameOf(TestClient& client, const std::string& name) {
  std::istringstream words(client.command("frame " + name));
  std::string ok;
  double x = 0, y = 0, w = 0, h = 0;
  words >> ok >> x >> y >> w >> h;
  EXPECT_EQ(ok, "ok");
  return json{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

json frameOfWindow(const json& window) {
  return json{{"x", window["x"]}, {"y", window["y"]}, {"w", window["w"]}, {"h", window["h"]}};
}

// The client's windows of a "snapshot" line, front to back.
std::vector<json> windowsOf(const json& snapshot, pid_t pid) {
  std::vector<json> windows;
  for (const json& window : snapshot["windows"]) {
    if (window["pid"] == pid) windows.push_back(window);
  }
  return windows;
}

std::vector<unsigned long> widsOf(const std::vector<json>& windows) {
  std::vector<unsigned long> wids;
  for (const json& window : windows) wids.push_back(window["wid"].get<unsigned long>());
  return wids;
}

TEST(X11Helper, SnapshotHoldsEveryChangeMadeBeforeIt) {
  HelperLines helper;
  TestClient client;
  auto a = client.map("a 100 120 400 300 pid=4242 opacity=0.5");
  auto b = client.map("b 600 220 300 200");

  json first = helper.request(R"({"type":"snapshot","id":1})", "snapshot");
  std::vector<json> listed = windowsOf(first, client.pid());
  ASSERT_EQ(widsOf(listed), (std::vector<unsigned long>{b, a})) << first.dump();
  EXPECT_EQ(listed[1]["pid"], client.pid()) << "a false _NET_WM_PID does not change the owner";
  EXPECT_EQ(frameOfWindow(listed[0]), frameOf(client, "b"));
  EXPECT_EQ(frameOfWindow(listed[1]), frameOf(client, "a"));
  EXPECT_NEAR(listed[1]["alpha"].get<double>(), 0.5, 1e-6);
  EXPECT_EQ(listed[0]["alpha"], 1);
  EXPECT_EQ(listed[0]["layer"], 0);
  EXPECT_EQ(listed[0]["onScreen"], true);

  // Each change is asked about at once, without waiting for the helper to notice it.
  ASSERT_EQ(client.command("move a 700 400 500 350").rfind("ok", 0), 0u);
  json moved = helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  listed = windowsOf(moved, client.pid());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(frameOfWindow(listed.back()), frameOf(client, "a"));

  auto c = client.map("c 50 50 200 150");
  listed = windowsOf(helper.request(R"({"type":"snapshot","id":3})", "snapshot"), client.pid());
  EXPECT_EQ(widsOf(listed), (std::vector<unsigned long>{c, b, a}));

  ASSERT_EQ(client.command("minimize b"), "ok");
  ASSERT_EQ(client.command("todesktop a 2"), "ok");
  ASSERT_EQ(client.command("destroy c"), "ok");
  listed = windowsOf(helper.request(R"({"type":"snapshot","id":4})", "snapshot"), client.pid());
  EXPECT_TRUE(listed.empty()) << "minimized, moved to another desktop, destroyed";
}

TEST(X11Helper, DisplaysListBothMonitorsWithThePrimaryAsMain) {
  HelperLines helper;
  json displays = helper.request(R"({"type":"displays","id":9})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u) << displays.dump();
  const json& left = displays["displays"][0];
  const json& right = displays["displays"][1];
  EXPECT_EQ(left["main"], true);
  EXPECT_EQ(right["main"], false);
  EXPECT_EQ((std::vector<int>{left["x"], left["y"], left["w"], left["h"]}),
            (std::vector<int>{0, 0, 1920, 1080}));
  EXPECT_EQ((std::vector<int>{right["x"], right["y"], right["w"], right["h"]}),
            (std::vector<int>{1920, 0, 1920, 1080}));
  EXPECT_NE(left["id"], right["id"]);
}

TEST(X11Helper, FullscreenOnOneMonitorReportsThatDisplayOnly) {
  HelperLines helper;
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u);
  json rightId = displays["displays"][1]["id"];
  TestClient client;
  client.map("video 2000 100 640 480");
  ASSERT_EQ(client.command("activate video"), "ok");

  ASSERT_EQ(client.command("fullscreen video on"), "ok");
  json on = helper.waitFor([](const json& line) {
    return field(line, "type") == "frontmostFullscreen" && field(line, "value") == true;
  });
  ASSERT_FALSE(on.is_null());
  EXPECT_FALSE(on.contains("id"));
  EXPECT_EQ(on["displayIds"], json::array({rightId}));

  ASSERT_EQ(client.command("fullscreen video off"), "ok");
  json off = helper.waitFor([](const json& line) {
    return field(line, "type") == "frontmostFullscreen" && field(line, "value") == false;
  });
  ASSERT_FALSE(off.is_null());
  EXPECT_EQ(off["displayIds"], json::array());
}

TEST(X11Helper, ActivationAndDesktopSwitchAreReportedWithTheirChecks) {
  HelperLines helper;
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u);
  json leftId = displays["displays"][0]["id"];
  TestClient plain, player;
  plain.map("doc 100 100 500 400");
  player.map("game 300 200 640 480");
  ASSERT_EQ(player.command("fullscreen game on"), "ok");
  ASSERT_EQ(plain.command("activate doc"), "ok");
  ASSERT_FALSE(helper
                   .waitFor([&](const json& l) {
                     return field(l, "type") == "appActivated" && field(l, "pid") == plain.pid();
                   })
                   .is_null());

  // Activating the fullscreen player: its event, then the check that follows it. The
  // lines of the window manager's own activations on mapping are passed first.
  helper.waitFor([](const json&) { return false; }, 0.5);
  ASSERT_EQ(player.command("activate game"), "ok");
  json activated =
      helper.waitFor([&](const json& l) { return field(l, "type") == "appActivated"; });
  EXPECT_EQ(activated["pid"], player.pid());
  EXPECT_EQ(activated["appName"], "TovrinTestClient");
  json fullscreen =
      helper.waitFor([](const json& l) { return field(l, "type") == "frontmostFullscreen"; });
  EXPECT_EQ(fullscreen["value"], true);
  EXPECT_EQ(fullscreen["displayIds"], json::array({leftId}));

  ASSERT_EQ(plain.command("activate doc"), "ok");
  activated = helper.waitFor([&](const json& l) { return field(l, "type") == "appActivated"; });
  EXPECT_EQ(activated["pid"], plain.pid());
  fullscreen =
      helper.waitFor([](const json& l) { return field(l, "type") == "frontmostFullscreen"; });
  EXPECT_EQ(fullscreen["value"], false);

  json front = helper.request(R"({"type":"frontmost","id":5})", "frontmost");
  EXPECT_EQ(front["pid"], plain.pid());
  EXPECT_EQ(front["fullscreen"], false);

  ASSERT_EQ(plain.command("desktop 1"), "ok");
  json space = helper.waitFor([](const json& l) { return field(l, "type") == "spaceChanged"; });
  ASSERT_FALSE(space.is_null());
  EXPECT_TRUE(space["ts"].is_number());
  ASSERT_EQ(plain.command("desktop 0"), "ok");
  EXPECT_FALSE(
      helper.waitFor([](const json& l) { return field(l, "type") == "spaceChanged"; }).is_null());
}

TEST(X11Helper, LaunchAndTerminationAreReportedOncePerApplication) {
  TestClient before;
  before.map("old 100 100 300 200");
  HelperLines helper;
  TestClient launched;
  launched.map("first 400 100 300 200");
  json launch = helper.waitFor([](const json& l) { return field(l, "type") == "appLaunched"; });
  EXPECT_EQ(launch["pid"], launched.pid()) << "the application already running is not announced";
  launched.map("second 500 300 300 200");
  before.map("another 100 500 300 200");

  pid_t gone = launched.pid();
  launched.kill();
  json terminated =
      helper.waitFor([](const json& l) { return field(l, "type") == "appTerminated"; });
  EXPECT_EQ(terminated["pid"], gone);
  EXPECT_EQ(terminated["appName"], "TovrinTestClient");
  // Long enough for the idle check and a window-manager round to pass.
  helper.collect(1.5);
  EXPECT_EQ(helper.count([](const json& l) { return field(l, "type") == "appLaunched"; }), 1);
  EXPECT_EQ(helper.count([](const json& l) { return field(l, "type") == "appTerminated"; }), 1);
  EXPECT_EQ(helper.count([&](const json& l) {
    return field(l, "pid") == before.pid() && field(l, "type") != "appActivated";
  }),
            0);
}

TEST(X11Helper, DockWindowWithStrutIsTheDock) {
  HelperLines helper;
  json none = helper.request(R"({"type":"snapshot","id":1})", "snapshot");
  EXPECT_TRUE(none["dock"].is_null()) << none.dump();
  TestClient client;
  client.map("panel 0 0 1920 40 type=dock strut=40");
  helper.collect(0.3);  // the helper asks for the Dock at most four times a second
  json snapshot = helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  EXPECT_EQ(snapshot["dock"], frameOf(client, "panel"));
  std::vector<json> listed = windowsOf(snapshot, client.pid());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["layer"], 20);
}

}  // namespace
}  // namespace tovrin::testing
