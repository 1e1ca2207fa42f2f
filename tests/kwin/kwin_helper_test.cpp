// The real helper against a headless KWin: what the host reads when real Wayland
// windows change, and what it reads while KWin is gone and after it is back.

#include "helper/platform/evdev/evdev_input.h"
#include "helper/platform/linux/display_identity.h"
#include "helper/platform/sway/wayland_client.h"
#include "tests/kwin/kwin_desktop.h"
#include "tests/support/eventually.h"
#include "tests/support/helper_lines.h"
#include "tests/support/helper_process.h"
#include "tests/support/helper_queries.h"
#include "tests/support/hung_bus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// Extra entries are appended after KWin's own, and the KWin entries stay the same for each helper.
HelperOptions onKwin(KwinDesktop& kwin, std::vector<std::string> extra = {}) {
  HelperOptions options;
  options.environment = kwin.helperEnvironment();
  options.environment.insert(options.environment.end(), extra.begin(), extra.end());
  return options;
}

// Runs `body` in KWin for each window of the process `pid` (the window is `w`).
bool forWindowsOf(KwinDesktop& kwin, pid_t pid, const std::string& body) {
  // KWin 6 renamed clientList to windowList, so the script picks whichever exists. True means only
  // that KWin took the script; its effect comes later, which is why the tests poll or wait for an
  // event afterwards.
  return kwin.runScript(
      "var l = typeof workspace.windowList === 'function' ? workspace.windowList() : "
      "workspace.clientList();\n"
      "for (var i = 0; i < l.length; ++i) { var w = l[i]; if (w.pid === " +
      std::to_string(pid) + ") { " + body + " } }\n");
}

// The property was renamed along with the list, so the same test of windowList decides between
// activeWindow and activeClient.
bool activate(KwinDesktop& kwin, pid_t pid) {
  return forWindowsOf(kwin, pid,
                      "if (typeof workspace.windowList === 'function') workspace.activeWindow = "
                      "w; else workspace.activeClient = w;");
}

// Maps one X11 and two Wayland windows from separate processes, so each can be found in the
// snapshot by its pid, then changes the stacking and minimizes one from inside KWin.
TEST(KwinHelper, SnapshotHasRealPidsAndDropsMinimizedWindows) {
  KwinDesktop& kwin = sharedKwin();
  auto x11 = kwin.x11Client();
  // Only the start of the X11 client's answer is compared, so it may carry more text after "ok";
  // the Wayland client's answers must match in full.
  ASSERT_EQ(x11->command("map x 30 40 300 200 class=TovrinX").rfind("ok", 0), 0u);
  auto first = kwin.waylandClient();
  auto second = kwin.waylandClient();
  ASSERT_EQ(first->command("map a 400 300 org.tovrin.First"), "ok");
  ASSERT_EQ(second->command("map b 500 200 org.tovrin.Second"), "ok");

  HelperLines helper(onKwin(kwin));
  // Waits for all three windows, since they reach the helper through KWin at their own pace. The
  // assertions below repeat the counts because the wait can also end by timeout.
  json snapshot = snapshotUntil(helper, [&](const json& s) {
    return windowsOf(s, first->pid()).size() == 1 && windowsOf(s, second->pid()).size() == 1 &&
           windowsOf(s, x11->pid()).size() == 1;
  });
  // The XWayland window where its client put it.
  std::vector<json> x = windowsOf(snapshot, x11->pid());
  ASSERT_EQ(x.size(), 1u) << snapshot.dump();
  EXPECT_EQ(x[0]["x"], 30);
  EXPECT_EQ(x[0]["y"], 40);
  EXPECT_EQ(x[0]["w"], 300);
  EXPECT_EQ(x[0]["h"], 200);
  std::vector<json> a = windowsOf(snapshot, first->pid());
  std::vector<json> b = windowsOf(snapshot, second->pid());
  ASSERT_EQ(a.size(), 1u) << snapshot.dump();
  ASSERT_EQ(b.size(), 1u) << snapshot.dump();
  // The last mapped is on top; frames are KWin's, placed on the first output.
  EXPECT_EQ(snapshot["windows"][0]["pid"], second->pid()) << snapshot.dump();
  EXPECT_EQ(a[0]["w"], 400);
  EXPECT_EQ(a[0]["h"], 300);
  EXPECT_EQ(b[0]["w"], 500);
  // The first output covers x from 0 to 1919, so a left edge below 1920 is not on the second one.
  EXPECT_LT(a[0]["x"].get<double>(), 1920);
  for (const json* w : {&a[0], &b[0]}) {
    EXPECT_EQ((*w)["layer"], 0);
    EXPECT_EQ((*w)["alpha"], 1);
    EXPECT_EQ((*w)["onScreen"], true);
  }
  EXPECT_NE(a[0]["wid"], b[0]["wid"]);

  // Activated in KWin: it comes to the front, and the snapshot asked right after has it.
  ASSERT_TRUE(activate(kwin, first->pid()));
  // `a` still holds the numbers from the first snapshot, so the wid comparison below spans a
  // change of stacking order.
  snapshot =
      snapshotUntil(helper, [&](const json& s) { return s["windows"][0]["pid"] == first->pid(); });
  EXPECT_EQ(snapshot["windows"][0]["pid"], first->pid()) << snapshot.dump();
  EXPECT_EQ(snapshot["windows"][0]["wid"], a[0]["wid"]) << "a window keeps its number";

  ASSERT_TRUE(forWindowsOf(kwin, first->pid(), "w.minimized = true;"));
  snapshot =
      snapshotUntil(helper, [&](const json& s) { return windowsOf(s, first->pid()).empty(); });
  EXPECT_TRUE(windowsOf(snapshot, first->pid()).empty()) << snapshot.dump();
  // The other window must still be listed; an empty or failed answer would pass the check above as
  // well.
  EXPECT_EQ(windowsOf(snapshot, second->pid()).size(), 1u);
}

TEST(KwinHelper, DisplayIdsStableAcrossHelpersAndNoDockWithoutAPanel) {
  KwinDesktop& kwin = sharedKwin();
  HelperLines helper(onKwin(kwin));
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u) << displays.dump();
  HelperLines again(onKwin(kwin));
  EXPECT_EQ(again.request(R"({"type":"displays","id":2})", "displays")["displays"],
            displays["displays"]);
  EXPECT_TRUE(helper.request(R"({"type":"snapshot","id":3})", "snapshot")["dock"].is_null());
}

// The script branches on what KWin offers: KWin 6's outputs name their monitors, and
// the helper's display ids are hashed from those names; KWin 5's are numbered screens.
TEST(KwinHelper, TheScriptTakesTheBranchOfTheRunningKwin) {
  KwinDesktop& kwin = sharedKwin();
  const std::string version = kwin.version();
  ASSERT_EQ(version.substr(0, 2), kwin.inRoot() ? "6." : "5.") << version;
  // Each output's make, model, serial and name as KWin 6 tells them, one a line.
  std::optional<std::string> named = kwin.evaluate(
      "var named = [];\n"
      "if (workspace.screens) for (var i = 0; i < workspace.screens.length; ++i) {\n"
      "  var s = workspace.screens[i];\n"
      "  named.push([s.manufacturer, s.model, s.serialNumber, s.name].join('\\n'));\n"
      "}\n",
      "JSON.stringify(named)");
  ASSERT_TRUE(named) << "KWin ran the script";
  std::vector<std::string> identities;
  for (std::size_t i = 0; i < 2; ++i) {
    identities.push_back(kwin.inRoot() ? json::parse(*named).at(i).get<std::string>()
                                       : "\n\n\nscreen-" + std::to_string(i));
  }
  HelperLines helper(onKwin(kwin));
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u) << displays.dump();
  for (std::size_t i = 0; i < 2; ++i) {
    const std::uint32_t id = platform::displayIdFor(platform::displayUUIDText(identities[i], {}));
    EXPECT_EQ(displays["displays"][i]["id"], id) << version << ": " << identities[i];
  }
}

// Without a panel a maximised window fills its output; KWin placed it, so it is no
// fullscreen window.
TEST(KwinHelper, AMaximisedWindowIsNotFullscreen) {
  KwinDesktop& kwin = sharedKwin();
  HelperLines helper(onKwin(kwin));
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u);
  json left = displays["displays"][0];
  auto client = kwin.waylandClient();
  ASSERT_EQ(client->command("map m 400 300 org.tovrin.Maximised"), "ok");
  ASSERT_TRUE(activate(kwin, client->pid()));
  ASSERT_TRUE(forWindowsOf(kwin, client->pid(), "w.setMaximize(true, true);"));
  json snapshot = snapshotUntil(helper, [&](const json& s) {
    // The client reads KWin's configure, whenever it comes, only while it runs a command;
    // it then draws at the size asked for.
    client->command("sync");
    std::vector<json> windows = windowsOf(s, client->pid());
    return windows.size() == 1 && windows[0]["w"] == left["w"] && windows[0]["h"] == left["h"];
  });
  std::vector<json> windows = windowsOf(snapshot, client->pid());
  ASSERT_EQ(windows.size(), 1u) << snapshot.dump();
  ASSERT_EQ(windows[0]["w"], left["w"]) << snapshot.dump();
  helper.process().write(R"({"type":"fullscreenState","id":2})"
                         "\n");
  json state = helper.waitFor([](const json& line) { return field(line, "id") == 2; }, 10.0);
  EXPECT_EQ(state["type"], "frontmostFullscreen") << state.dump();
  EXPECT_EQ(state["value"], false) << state.dump();
}

// Named by the desktop entry of its app id; one already running when the helper started
// is no launch.
TEST(KwinHelper, LaunchActivationAndTerminationWithTheDesktopEntrysName) {
  KwinDesktop& kwin = sharedKwin();
  char home[] = "/tmp/tovrin-kwin-data-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  std::string applications = std::string(home) + "/applications";
  mkdir(applications.c_str(), 0755);
  std::ofstream(applications + "/org.tovrin.Named.desktop")
      << "[Desktop Entry]\nType=Application\nName=Named Tovrin\nExec=true\n";

  auto first = kwin.waylandClient();
  ASSERT_EQ(first->command("map one 300 200 org.tovrin.One"), "ok");
  HelperLines helper(
      onKwin(kwin, {"XDG_DATA_HOME=" + std::string(home), "XDG_DATA_DIRS=" + std::string(home)}));
  json frontmost =
      snapshotUntil(helper, [&](const json& s) { return !windowsOf(s, first->pid()).empty(); });
  frontmost = helper.request(R"({"type":"frontmost","id":1})", "frontmost");
  EXPECT_EQ(frontmost["pid"], first->pid());

  auto second = kwin.waylandClient();
  ASSERT_EQ(second->command("map two 300 200 org.tovrin.Named"), "ok");
  json launched = helper.waitFor(event("appLaunched", second->pid()));
  ASSERT_FALSE(launched.is_null());
  EXPECT_EQ(launched["bundleId"], "org.tovrin.Named");
  EXPECT_EQ(launched["appName"], "Named Tovrin");

  ASSERT_TRUE(activate(kwin, first->pid()));
  json activated = helper.waitFor(event("appActivated", first->pid()));
  ASSERT_FALSE(activated.is_null());
  EXPECT_EQ(activated["appName"], "org.tovrin.One");

  second->kill();
  json terminated = helper.waitFor(event("appTerminated", second->pid()));
  ASSERT_FALSE(terminated.is_null());
  EXPECT_EQ(terminated["bundleId"], "org.tovrin.Named");
  // A barrier, then once each.
  helper.request(R"({"type":"ping","id":3})", "pong");
  EXPECT_EQ(helper.count(event("appLaunched", second->pid())), 1);
  EXPECT_EQ(helper.count(event("appTerminated", second->pid())), 1);
  EXPECT_EQ(helper.count(event("appLaunched", first->pid())), 0)
      << "already running when the helper started";
  std::filesystem::remove_all(home);
}

// Sends a made-up report from the test's own connection. Had it been taken, the snapshot would
// list pid 4242 and the display list would be empty, so the checks after the refusal look for
// both.
TEST(KwinHelper, AReportFromAnotherProcessIsRefused) {
  KwinDesktop& kwin = sharedKwin();
  HelperLines helper(onKwin(kwin));
  // An answered request shows the helper is running before forgeReport() searches the bus for a
  // connection owned by its pid.
  helper.request(R"({"type":"snapshot","id":1})", "snapshot");
  std::string forged =
      R"({"windows":[{"id":"forged","pid":4242,"frame":[0,0,1920,1080],"type":"normal",)"
      R"("fullscreen":true,"current":true}],"active":"forged","desktop":"1","outputs":[]})";
  EXPECT_EQ(kwin.forgeReport(helper.process().pid(), forged),
            "org.freedesktop.DBus.Error.AccessDenied");
  json snapshot = helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  EXPECT_TRUE(windowsOf(snapshot, 4242).empty()) << snapshot.dump();
  json displays = helper.request(R"({"type":"displays","id":3})", "displays");
  EXPECT_EQ(displays["displays"].size(), 2u) << displays.dump();
}

TEST(KwinHelper, InputAccessAndTheScriptUnloadedAtExit) {
  KwinDesktop& kwin = sharedKwin();
  std::string script;
  {
    HelperLines helper(onKwin(kwin));
    script = "tovrin-helper-" + std::to_string(helper.process().pid());
    // The test KWin offers its fake-input protocol to every client (no permission
    // checks), this helper among them. The helper gives a new Wayland connection half a
    // second to list the globals, which a KWin busy with other tests' clients can miss:
    // asked again, as a host would.
    json access;
    for (int id = 1; id <= 5 && access["post"] != true; ++id) {
      access = helper.request(R"({"type":"inputAccess","id":)" + std::to_string(id) + "}",
                              "inputAccess");
    }
    EXPECT_EQ(access["post"], true) << access.dump();
    EXPECT_EQ(access["listen"], platform::evdev::inputDevicesReadable()) << access.dump();
    EXPECT_TRUE(kwin.scriptLoaded(script));
    helper.process().write("{\"type\":\"quit\",\"id\":9}\n");
    EXPECT_EQ(helper.process().waitForExit(10.0), 0);
  }
  EXPECT_FALSE(kwin.scriptLoaded(script)) << "the helper takes its script with it";
}

TEST(KwinHelper, AHungKwinGetsTheFailureAnswerWithinABound) {
  KwinDesktop& kwin = sharedKwin();
  HelperLines helper(onKwin(kwin));
  helper.request(R"({"type":"snapshot","id":1})", "snapshot");
  kwin.pause(true);
  auto asked = std::chrono::steady_clock::now();
  json failed = helper.request(R"({"type":"snapshot","id":2})", "error", 20.0);
  json pong = helper.request(R"({"type":"ping","id":3})", "pong", 20.0);
  auto took = std::chrono::steady_clock::now() - asked;
  kwin.pause(false);
  std::string lines;
  for (const json& line : helper.seen()) lines += line.dump() + "\n";
  EXPECT_EQ(failed["message"], "window list unavailable") << lines;
  EXPECT_EQ(pong["id"], 3);
  // A bus call waits about a second, once per command; sd-bus alone would wait 25 s.
  EXPECT_LT(took, std::chrono::seconds(6));
  // Back: the failure answers stop.
  json answer = snapshotUntil(helper, [](const json&) { return true; });
  EXPECT_EQ(field(answer, "type"), "snapshot") << answer.dump();
}

// KWin numbers scripts by how many are loaded: once a helper that loaded its script
// before another program's has gone, the next helper's number is the other script's.
TEST(KwinHelper, TheScriptThatAnswersIsTheHelpersOwn) {
  KwinDesktop& kwin = sharedKwin();
  {
    HelperLines first(onKwin(kwin));
    ASSERT_FALSE(snapshotUntil(first, [](const json&) { return true; }).is_null());
    ASSERT_TRUE(kwin.runScriptToEnd("var anotherProgram = true;"));
    first.process().write("{\"type\":\"quit\",\"id\":1}\n");
    ASSERT_EQ(first.process().waitForExit(10.0), 0);
  }
  HelperLines second(onKwin(kwin));
  json snapshot = snapshotUntil(second, [](const json&) { return true; });
  EXPECT_EQ(field(snapshot, "type"), "snapshot") << snapshot.dump();
}

// Another program unloads the helper's script: KWin says so when asked, and the helper
// loads it again rather than answering from a mirror nothing updates any more.
TEST(KwinHelper, AScriptUnloadedUnderTheHelperIsLoadedAgain) {
  KwinDesktop& kwin = sharedKwin();
  HelperLines helper(onKwin(kwin));
  ASSERT_EQ(field(snapshotUntil(helper, [](const json&) { return true; }), "type"), "snapshot");
  ASSERT_TRUE(kwin.unloadScript("tovrin-helper-" + std::to_string(helper.process().pid())));
  auto client = kwin.waylandClient();
  ASSERT_EQ(client->command("map late 300 200 org.tovrin.Late"), "ok");
  json snapshot =
      snapshotUntil(helper, [&](const json& s) { return !windowsOf(s, client->pid()).empty(); });
  EXPECT_EQ(windowsOf(snapshot, client->pid()).size(), 1u) << snapshot.dump();
}

// Any program can have KWin run a script whose calls reach the bridge with KWin as
// the sender; without the helper's token they change nothing.
TEST(KwinHelper, AReportFromAnotherScriptIsRefused) {
  KwinDesktop& kwin = sharedKwin();
  HelperLines helper(onKwin(kwin));
  ASSERT_EQ(field(snapshotUntil(helper, [](const json&) { return true; }), "type"), "snapshot");
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u);
  const std::string name = kwin.helperBusName(helper.process().pid());
  ASSERT_FALSE(name.empty());
  const std::string forged =
      R"({"windows":[{"id":"forged","pid":1,"frame":[0,0,1920,1080],"type":"normal",)"
      R"("current":true}],"active":"forged","desktop":"1",)"
      R"("outputs":[{"name":"Made-up","rect":[0,0,640,480]}]})";
  const std::string call =
      "callDBus(\"" + name + "\", \"/com/tovrin/Helper\", \"com.tovrin.Helper\", \"report\", ";
  ASSERT_TRUE(kwin.runScriptToEnd("var forged = " + json(forged).dump() + ";\n" + call +
                                  "forged);\n" + call +
                                  "\"0123456789abcdef0123456789abcdef\", forged);\n"));
  json snapshot = helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  EXPECT_TRUE(windowsOf(snapshot, 1).empty()) << snapshot.dump();
  EXPECT_EQ(helper.request(R"({"type":"displays","id":3})", "displays")["displays"],
            displays["displays"]);
  EXPECT_NE(field(helper.request(R"({"type":"frontmost","id":4})", "frontmost"), "pid"), 1);
  ASSERT_TRUE(helper.roundTrip(5));
  EXPECT_EQ(helper.count([](const json& line) { return field(line, "pid") == 1; }), 0);
}

// A client's bad bytes are repaired by KWin or the helper, never a lost report; a
// report nested far deeper than any of ours is refused, even with the token (a program
// that reads the user's files), and the helper goes on.
TEST(KwinHelper, BadBytesAndADeepReportLeaveTheMirror) {
  KwinDesktop& kwin = sharedKwin();
  auto client = kwin.waylandClient();
  ASSERT_EQ(client->command("map u 300 200 bad\xff\xfeid"), "ok");
  HelperLines helper(onKwin(kwin));
  json snapshot =
      snapshotUntil(helper, [&](const json& s) { return !windowsOf(s, client->pid()).empty(); });
  ASSERT_EQ(windowsOf(snapshot, client->pid()).size(), 1u) << snapshot.dump();
  const std::string name = kwin.helperBusName(helper.process().pid());
  const std::string token = kwin.helperToken(helper.process().pid());
  ASSERT_FALSE(token.empty());
  ASSERT_TRUE(kwin.runScriptToEnd(
      "var deep = '{\"desktop\":' + Array(100001).join('[') + Array(100001).join(']') + '}';\n"
      "callDBus(\"" +
      name + "\", \"/com/tovrin/Helper\", \"com.tovrin.Helper\", \"report\", \"" + token +
      "\", deep);\n"));
  snapshot = helper.request(R"({"type":"snapshot","id":1})", "snapshot");
  EXPECT_EQ(windowsOf(snapshot, client->pid()).size(), 1u) << snapshot.dump();
  EXPECT_EQ(helper.request(R"({"type":"displays","id":2})", "displays")["displays"].size(), 2u);
}

// A session bus that takes the connection and never answers: the probe gives up within
// its own bound and a forced KWin backend within the bus deadline, so start-up goes on
// and the host gets its answers long before sd-bus's 90-second limit.
TEST(KwinHelper, AHungSessionBusStallsNeitherTheProbeNorTheSession) {
  HungBus bus;
  ASSERT_TRUE(bus.bound());
  for (const char* backend : {"TOVRIN_BACKEND", "TOVRIN_BACKEND=kwin"}) {
    HelperOptions options;
    options.environment = {"WAYLAND_DISPLAY=tovrin-no-such-display",
                           "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                           "SWAYSOCK",
                           "I3SOCK",
                           "DISPLAY",
                           "XDG_CURRENT_DESKTOP",
                           backend};
    HelperLines helper(options);
    json pong = helper.request(R"({"type":"ping","id":1})", "pong", 10.0);
    EXPECT_EQ(field(pong, "id"), 1) << backend;
    json failed = helper.request(R"({"type":"snapshot","id":2})", "error", 10.0);
    EXPECT_EQ(field(failed, "message"), "window list unavailable") << backend;
  }
}

TEST(KwinIdle, KwinTellsWhenTheUserWentIdle) {
  KwinDesktop& kwin = sharedKwin();
  ScopedEnvironment environment(kwin.helperEnvironment());
  auto idle = platform::sway::CompositorIdle::open(std::chrono::milliseconds(200),
                                                   std::chrono::milliseconds(2000));
  ASSERT_TRUE(idle) << "KWin offers an idle protocol";
  std::optional<double> seconds;
  eventually([&] {
    seconds = idle->secondsIdle();
    return !seconds || *seconds > 0;
  });
  ASSERT_TRUE(seconds);
  EXPECT_GE(*seconds, 0.2) << "nobody types on a virtual output: idle once the threshold passed";
}

// Last: KWin goes away under the helper and comes back.
TEST(KwinHelper, ZKwinKilledAndRestartedUnderTheHelper) {
  KwinDesktop& kwin = sharedKwin();
  auto before = kwin.waylandClient();
  ASSERT_EQ(before->command("map k 300 200 org.tovrin.Before"), "ok");
  HelperLines helper(onKwin(kwin));
  // The helper must have seen a window first, so the failure after the kill is the loss of a
  // working connection.
  snapshotUntil(helper, [&](const json& s) { return !windowsOf(s, before->pid()).empty(); });

  kwin.kill();
  // This client's compositor is gone, so it is ended here and a new one is made after the restart.
  before.reset();
  auto asked = std::chrono::steady_clock::now();
  json failed = helper.request(R"({"type":"snapshot","id":1})", "error");
  std::string lines;
  for (const json& line : helper.seen()) lines += line.dump() + "\n";
  EXPECT_EQ(failed["message"], "window list unavailable") << lines;
  // With KWin's name gone from the bus there is nobody to wait for, so the bound is tighter than
  // the six seconds allowed for a hung KWin.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
  json displays = helper.request(R"({"type":"displays","id":2})", "displays");
  // Without KWin the display list is answered as empty, while the snapshot is answered as an
  // error.
  EXPECT_EQ(displays["displays"], json::array());

  kwin.restart();
  auto after = kwin.waylandClient();
  ASSERT_EQ(after->command("map k 300 200 org.tovrin.After"), "ok");
  // The same helper process has to find the new KWin by itself, on the unchanged bus address and
  // socket name, so it gets twice the usual time.
  json snapshot = snapshotUntil(
      helper, [&](const json& s) { return !windowsOf(s, after->pid()).empty(); }, 20.0);
  EXPECT_EQ(windowsOf(snapshot, after->pid()).size(), 1u) << snapshot.dump();
  EXPECT_EQ(helper.request(R"({"type":"displays","id":3})", "displays")["displays"].size(), 2u);
}

}  // namespace
}  // namespace tovrin::testing
