// The real helper on the test desktop: what the host reads when real windows change.

#include "helper/platform/x11/x11_connection.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/test_client_process.h"
#include "tests/support/eventually.h"
#include "tests/support/helper_lines.h"
#include "tests/support/helper_queries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// Asks the client process for the window's frame and reads a reply such as "ok 100 120 400 300". A
// reply without "ok" fails the test but still returns a frame, so the caller's comparison runs as
// well. The keys match those of frameOfWindow, which lets the two be compared with ==, and JSON
// numbers compare by value whether they are whole or floating.
json frameOf(TestClient& client, const std::string& name) {
  std::istringstream words(client.command("frame " + name));
  std::string ok;
  double x = 0, y = 0, w = 0, h = 0;
  words >> ok >> x >> y >> w >> h;
  EXPECT_EQ(ok, "ok");
  return json{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// Keeps only the geometry, so comparisons ignore the number, alpha and layer. All four keys must
// be present, since a const json cannot be indexed by a missing one.
json frameOfWindow(const json& window) {
  return json{{"x", window["x"]}, {"y", window["y"]}, {"w", window["w"]}, {"h", window["h"]}};
}

// The order is kept, so comparing the result with {b, a} checks the stacking as well as the
// membership.
std::vector<unsigned long> widsOf(const std::vector<json>& windows) {
  std::vector<unsigned long> wids;
  for (const json& window : windows) wids.push_back(window["wid"].get<unsigned long>());
  return wids;
}

TEST(X11Helper, SnapshotHoldsEveryChangeMadeBeforeIt) {
  HelperLines helper;
  TestClient client;
  // The window claims process 4242. A helper that believed it would report that pid, and windowsOf
  // would then drop the window from the list checked below.
  auto a = client.map("a 100 120 400 300 pid=4242 opacity=0.5");
  auto b = client.map("b 600 220 300 200");

  json first = helper.request(R"({"type":"snapshot","id":1})", "snapshot");
  std::vector<json> listed = windowsOf(first, client.pid());
  // b was mapped last and is in front. ASSERT rather than EXPECT, because the lines below index
  // both entries.
  ASSERT_EQ(widsOf(listed), (std::vector<unsigned long>{b, a})) << first.dump();
  EXPECT_EQ(listed[1]["pid"], client.pid()) << "a false _NET_WM_PID does not change the owner";
  EXPECT_EQ(frameOfWindow(listed[0]), frameOf(client, "b"));
  EXPECT_EQ(frameOfWindow(listed[1]), frameOf(client, "a"));
  // By convention X window opacity is a fraction of a 32-bit integer, where one half has no exact
  // value, hence the tolerance.
  EXPECT_NEAR(listed[1]["alpha"].get<double>(), 0.5, 1e-6);
  EXPECT_EQ(listed[0]["alpha"], 1);
  EXPECT_EQ(listed[0]["layer"], 0);
  EXPECT_EQ(listed[0]["onScreen"], true);

  // Each change is asked about at once, without waiting for the helper to notice it.
  ASSERT_EQ(client.command("move a 700 400 500 350").rfind("ok", 0), 0u);
  json moved = helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  listed = windowsOf(moved, client.pid());
  ASSERT_EQ(listed.size(), 2u);
  // Moving does not restack, so a is still the last. The client is asked for its frame only after
  // the snapshot is in hand, so the question gives the helper no extra time.
  EXPECT_EQ(frameOfWindow(listed.back()), frameOf(client, "a"));

  auto c = client.map("c 50 50 200 150");
  listed = windowsOf(helper.request(R"({"type":"snapshot","id":3})", "snapshot"), client.pid());
  EXPECT_EQ(widsOf(listed), (std::vector<unsigned long>{c, b, a}));

  // The client keeps running and still owns a and b, so an empty list means that the helper left
  // them out, not that their owner is gone.
  ASSERT_EQ(client.command("minimize b"), "ok");
  ASSERT_EQ(client.command("todesktop a 2"), "ok");
  ASSERT_EQ(client.command("destroy c"), "ok");
  listed = windowsOf(helper.request(R"({"type":"snapshot","id":4})", "snapshot"), client.pid());
  EXPECT_TRUE(listed.empty()) << "minimized, moved to another desktop, destroyed";
}

TEST(X11Helper, FramesLeftBehindByDestroyedWindowsAreNotListed) {
  HelperLines helper;
  TestClient client;
  const int count = 120;
  for (int i = 0; i < count; ++i) {
    client.map(std::string("w").append(std::to_string(i)) + " " +
               std::to_string(20 + 7 * (i % 100)) + " " + std::to_string(30 + 5 * (i % 80)) +
               " 240 160");
  }
  std::vector<json> listed =
      windowsOf(helper.request(R"({"type":"snapshot","id":1})", "snapshot"), client.pid());
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(count));
  std::set<json> frames;  // where the window manager's frames are
  for (const json& window : listed) frames.insert(frameOfWindow(window));

  const pid_t owner = client.pid();
  // Every window goes at once; the window manager takes its frames down in its own time.
  client.kill();
  json after;
  for (int id = 2; id < 200; ++id) {
    after = helper.request(R"({"type":"snapshot","id":)" + std::to_string(id) + "}", "snapshot");
    if (windowsOf(after, owner).empty()) break;
  }
  ASSERT_TRUE(windowsOf(after, owner).empty());
  for (const json& window : after["windows"]) {
    EXPECT_FALSE(frames.contains(frameOfWindow(window)))
        << "an empty frame is listed: " << window.dump();
  }
}

TEST(X11Helper, ABogusClientListOnTheRootNeitherStallsTheHelperNorHidesRealWindows) {
  HelperLines helper;
  TestClient client;
  auto real = client.map("real 100 100 300 200");
  ASSERT_EQ(
      widsOf(windowsOf(helper.request(R"({"type":"snapshot","id":1})", "snapshot"), client.pid())),
      (std::vector<unsigned long>{real}));

  // Any client may write the window manager's list: its own entries, then 65,536 ids of
  // windows that do not exist.
  auto x = platform::x11::Connection::open(std::getenv("DISPLAY"));
  ASSERT_TRUE(x);
  xcb_connection_t* c = x->get();
  const char* const names[] = {"_NET_CLIENT_LIST"};
  const xcb_atom_t clientList = platform::x11::internAtoms(c, names)[0];
  // The length is counted in 4-byte units, so this reads up to 65,536 window ids.
  auto saved = platform::x11::take(
      c, xcb_get_property(c, 0, x->root(), clientList, XCB_ATOM_WINDOW, 0, 65536),
      xcb_get_property_reply);
  ASSERT_TRUE(saved);
  const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(saved.get()));
  // xcb gives the value's length in bytes, and each id takes four. An absent property has length 0
  // and gives an empty list.
  std::vector<std::uint32_t> ids(first, first + xcb_get_property_value_length(saved.get()) / 4);
  const std::vector<std::uint32_t> original = ids;
  for (std::uint32_t i = 0; i < 65536; ++i) ids.push_back(0x1f000000u + i);
  auto write = [&](const std::vector<std::uint32_t>& list) {
    // With the added ids the data exceeds the 262,140 bytes of a core X request, so this relies on
    // the BIG-REQUESTS extension, which xcb uses by itself.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x->root(), clientList, XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(list.size()), list.data());
    // A round trip: the server handles a connection's requests in order, so once this reply is
    // here the new list is in place and the timing below does not start too early.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  };
  write(ids);

  const auto start = std::chrono::steady_clock::now();
  // The wait is far longer than the 3 seconds allowed, so a slow helper is measured and reported
  // with its time.
  json after = helper.request(R"({"type":"snapshot","id":2})", "snapshot", 60.0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The property sits on the root window and would outlast this test, so it is put back before the
  // results are judged.
  write(original);
  EXPECT_LT(seconds, 3.0) << "the snapshot took " << seconds << " s";
  EXPECT_EQ(widsOf(windowsOf(after, client.pid())), (std::vector<unsigned long>{real}));
  json pong = helper.request(R"({"type":"ping","id":3})", "pong");
  EXPECT_FALSE(pong.is_null());
}

// Expects a desktop of two 1920x1080 monitors side by side, the main one listed first.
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

TEST(X11Helper, DisplaysAfterASilentChangeOfTheMainMonitorMarkTheNewOneMain) {
  HelperLines helper;
  json before = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(before["displays"].size(), 2u) << before.dump();
  // Replacing a monitor raises no RandR event; the reply must not wait for one.
  struct Restore {
    ~Restore() {
      run("xrandr --delmonitor tovrin-main >/dev/null 2>&1");
      run("xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null 2>&1");
    }
  } restore;
  ASSERT_TRUE(
      run("xrandr --delmonitor left >/dev/null 2>&1 && "
          "xrandr --setmonitor tovrin-main 1920/508x1080/286+0+0 screen >/dev/null 2>&1"));

  json after = helper.request(R"({"type":"displays","id":2})", "displays");
  ASSERT_EQ(after["displays"].size(), 2u) << after.dump();
  const json& main = after["displays"][0];
  EXPECT_EQ(main["main"], true) << after.dump();
  EXPECT_EQ(after["displays"][1]["main"], false);
  // The geometry is the same as before, so the id is what tells the new monitor from the old one.
  EXPECT_NE(main["id"], before["displays"][0]["id"]) << "a monitor of another name";
  EXPECT_EQ((std::vector<int>{main["x"], main["y"], main["w"], main["h"]}),
            (std::vector<int>{0, 0, 1920, 1080}));
}

TEST(X11Helper, FullscreenOnOneMonitorReportsThatDisplayOnly) {
  HelperLines helper;
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u);
  json rightId = displays["displays"][1]["id"];
  TestClient client;
  // x = 2000 lies past the left monitor's 1920 pixels, which puts the window on the right one.
  client.map("video 2000 100 640 480");
  ASSERT_EQ(client.command("activate video"), "ok");

  ASSERT_EQ(client.command("fullscreen video on"), "ok");
  json on = helper.waitFor([](const json& line) {
    return field(line, "type") == "frontmostFullscreen" && field(line, "value") == true;
  });
  ASSERT_FALSE(on.is_null());
  // Replies carry the id of their request; this line was sent unasked and has none.
  EXPECT_FALSE(on.contains("id"));
  EXPECT_EQ(on["displayIds"], json::array({rightId}));

  ASSERT_EQ(client.command("fullscreen video off"), "ok");
  json off = helper.waitFor([](const json& line) {
    return field(line, "type") == "frontmostFullscreen" && field(line, "value") == false;
  });
  ASSERT_FALSE(off.is_null());
  EXPECT_EQ(off["displayIds"], json::array());
}

// Polls the client for the frame of `name` until it is `expected`; the last one read.
json frameBecomes(TestClient& client, const std::string& name, const json& expected) {
  json frame;
  eventually([&] { return (frame = frameOf(client, name)) == expected; }, 2.0);
  return frame;
}

// Without a panel a maximised window fills its monitor; it is still no fullscreen
// window. One that sizes itself to the monitor without decorations (a game) is.
TEST(X11Helper, AMaximisedWindowIsNotFullscreenButAnUndecoratedOneCoveringAMonitorIs) {
  HelperLines helper;
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u);
  json left = displays["displays"][0];
  const json leftBounds{{"x", 0}, {"y", 0}, {"w", left["w"]}, {"h", left["h"]}};
  TestClient office;
  office.map("doc 100 100 500 400");
  ASSERT_EQ(office.command("activate doc"), "ok");
  ASSERT_EQ(office.command("maximize doc on"), "ok");
  ASSERT_EQ(frameBecomes(office, "doc", leftBounds), leftBounds);
  json state = helper.request(R"({"type":"fullscreenState","id":2})", "frontmostFullscreen");
  EXPECT_EQ(state["value"], false) << state.dump();
  EXPECT_EQ(state["displayIds"], json::array());

  TestClient game;
  game.map("game 0 0 " + std::to_string(left["w"].get<int>()) + " " +
           std::to_string(left["h"].get<int>()) + " undecorated");
  ASSERT_EQ(game.command("activate game"), "ok");
  ASSERT_EQ(frameBecomes(game, "game", leftBounds), leftBounds);
  state = helper.request(R"({"type":"fullscreenState","id":3})", "frontmostFullscreen");
  EXPECT_EQ(state["value"], true) << state.dump();
  EXPECT_EQ(state["displayIds"], json::array({left["id"]}));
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
  // Past the lines of the window manager's own activations on mapping: the last
  // activation reported is the document's.
  ASSERT_TRUE(helper.waitForDesktop());
  // Later matches overwrite earlier ones, which leaves the most recent activation.
  json last;
  for (const json& l : helper.seen()) {
    if (field(l, "type") == "appActivated") last = l;
  }
  ASSERT_EQ(field(last, "pid"), plain.pid()) << last.dump();

  // Activating the fullscreen player: its event, then the check that follows it.
  ASSERT_EQ(player.command("activate game"), "ok");
  json activated =
      helper.waitFor([&](const json& l) { return field(l, "type") == "appActivated"; });
  EXPECT_EQ(activated["pid"], player.pid());
  EXPECT_EQ(activated["appName"], "TovrinTestClient");
  json fullscreen =
      helper.waitFor([](const json& l) { return field(l, "type") == "frontmostFullscreen"; });
  EXPECT_EQ(fullscreen["value"], true);
  EXPECT_EQ(fullscreen["displayIds"], json::array({leftId}));

  // The game stays fullscreen behind the document, yet the value must turn false: it follows the
  // frontmost window, not whether a fullscreen window exists.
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
  // The way back must be reported too, and it leaves the desktop on the one later tests expect.
  ASSERT_EQ(plain.command("desktop 0"), "ok");
  EXPECT_FALSE(
      helper.waitFor([](const json& l) { return field(l, "type") == "spaceChanged"; }).is_null());
}

TEST(X11Helper, LaunchAndTerminationAreReportedOncePerApplication) {
  // Started before the helper, so it counts as already running; the client started after it is the
  // one to be announced.
  TestClient before;
  before.map("old 100 100 300 200");
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  TestClient launched;
  launched.map("first 400 100 300 200");
  json launch = helper.waitFor([](const json& l) { return field(l, "type") == "appLaunched"; });
  EXPECT_EQ(launch["pid"], launched.pid()) << "the application already running is not announced";
  // Further windows of known applications, one from each client, must not bring another launch
  // line.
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
    // Mapping a window may activate its application, so that is the one kind of line allowed for
    // this pid.
    return field(l, "pid") == before.pid() && field(l, "type") != "appActivated";
  }),
            0);
}

TEST(X11Helper, AnApplicationWithAWindowOnlyOnAnotherDesktopIsKnownWhenItShowsOne) {
  TestClient client;
  client.map("away 100 100 300 200");
  ASSERT_EQ(client.command("todesktop away 2"), "ok");
  HelperLines helper;
  // An answered snapshot shows that the helper is up before the second window is mapped.
  ASSERT_FALSE(helper.request(R"({"type":"snapshot","id":1})", "snapshot").is_null());
  client.map("shown 400 100 300 200");
  ASSERT_FALSE(helper.request(R"({"type":"snapshot","id":2})", "snapshot").is_null());
  // A missing line can only be checked by waiting a while for it.
  helper.collect(0.5);
  EXPECT_EQ(helper.count([&](const json& l) {
    return field(l, "type") == "appLaunched" && field(l, "pid") == client.pid();
  }),
            0)
      << "it was running before the helper started";
}

TEST(X11Helper, DockWindowWithStrutIsTheDock) {
  HelperLines helper;
  json none = helper.request(R"({"type":"snapshot","id":1})", "snapshot");
  EXPECT_TRUE(none["dock"].is_null()) << none.dump();
  TestClient client;
  client.map("panel 0 0 1920 40 type=dock strut=40");
  helper.collect(0.3);  // the helper asks for the Dock at most four times a second
  json snapshot = helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  // Whole-object equality: the dock must hold exactly x, y, w and h.
  EXPECT_EQ(snapshot["dock"], frameOf(client, "panel"));
  std::vector<json> listed = windowsOf(snapshot, client.pid());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["layer"], 20);
}

// The desktop is there, but the backend named in the environment is the one used.
TEST(X11Helper, NamedNoDesktopBackendLeavesTheDisplayAlone) {
  HelperOptions options;
  options.environment = {"TOVRIN_BACKEND=none"};
  HelperLines helper(std::move(options));
  // Waits for an "error" line where the other tests wait for a "snapshot" one.
  json reply = helper.request(R"({"type":"snapshot","id":3})", "error");
  EXPECT_EQ(reply["message"], "window list unavailable");
}

}  // namespace
}  // namespace tovrin::testing
