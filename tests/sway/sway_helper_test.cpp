// The real helper against a headless sway: what the host reads when real Wayland and
// XWayland windows change.

#include "helper/platform/shared/evdev/evdev_input.h"
#include "helper/platform/shared/wayland/wayland_client.h"
#include "tests/support/eventually.h"
#include "tests/support/helper_lines.h"
#include "tests/support/helper_process.h"
#include "tests/support/helper_queries.h"
#include "tests/support/wake_ups.h"
#include "tests/sway/sway_helper_options.h"
#include "tests/sway/sway_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// Finds a display by its left edge, 0 or 1280 in the usual layout. Gives a null value when none
// starts at x, which callers test with is_null.
json displayOf(HelperLines& helper, double x) {
  json displays = helper.request(R"({"type":"displays","id":7})", "displays");
  for (const json& display : displays["displays"]) {
    if (display["x"] == x) return display;
  }
  return {};
}

// Whether a display at `x`, `w` wide, is in "displays" within three seconds.
bool displayAppears(HelperLines& helper, double x, double w) {
  return eventually(
      [&] {
        json display = displayOf(helper, x);
        return !display.is_null() && display["w"] == w;
      },
      3.0, 0.05);
}

// The tests that map windows on the shared session use workspace numbers of their own (11 and 19
// here), so windows from one do not change the layout another expects.
TEST(SwayHelper, SnapshotListsNativeAndXWaylandViewsAndDropsHiddenOnes) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 11"));
  auto native = sway.waylandClient();
  // The first map is answered before the second is sent, which fixes the order: the XWayland
  // window comes last and takes the focus.
  ASSERT_EQ(native->command("map a 400 300 org.tovrin.Native"), "ok");
  auto x11 = sway.x11Client();
  ASSERT_EQ(x11->command("map x 10 10 300 200 class=TovrinX").rfind("ok", 0), 0u);

  HelperLines helper(onSway(sway));
  // The clients' answers do not say that the helper has heard of the windows yet, so poll until
  // both are listed.
  json snapshot = snapshotUntil(helper, [&](const json& s) {
    return windowsOf(s, native->pid()).size() == 1 && windowsOf(s, x11->pid()).size() == 1;
  });
  std::vector<json> a = windowsOf(snapshot, native->pid());
  std::vector<json> x = windowsOf(snapshot, x11->pid());
  ASSERT_EQ(a.size(), 1u) << snapshot.dump();
  ASSERT_EQ(x.size(), 1u) << snapshot.dump();
  // Side by side on HEADLESS-1, title bars included; the last mapped has the focus and
  // comes first.
  EXPECT_EQ(snapshot["windows"][0]["pid"], x11->pid());
  // The output is 1280 wide and is split in two: 640 from 0 and 640 from 640.
  EXPECT_EQ(a[0]["x"], 0);
  EXPECT_EQ(x[0]["x"], 640);
  for (const json* w : {&a[0], &x[0]}) {
    EXPECT_EQ((*w)["y"], 0);
    EXPECT_EQ((*w)["w"], 640);
    EXPECT_EQ((*w)["h"], 720);
    EXPECT_EQ((*w)["layer"], 0);
    EXPECT_EQ((*w)["alpha"], 1);
    EXPECT_EQ((*w)["onScreen"], true);
  }

  // Asked at once after the change: the snapshot holds it.
  ASSERT_TRUE(sway.command("[pid=" + std::to_string(native->pid()) + "] move to workspace 19"));
  snapshot = helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  EXPECT_TRUE(windowsOf(snapshot, native->pid()).empty()) << snapshot.dump();
  x = windowsOf(snapshot, x11->pid());
  ASSERT_EQ(x.size(), 1u);
  EXPECT_EQ(x[0]["x"], 0);
  EXPECT_EQ(x[0]["w"], 1280);

  // The scratchpad is not on screen either.
  ASSERT_TRUE(sway.command("[pid=" + std::to_string(x11->pid()) + "] move scratchpad"));
  snapshot = helper.request(R"({"type":"snapshot","id":3})", "snapshot");
  EXPECT_TRUE(windowsOf(snapshot, x11->pid()).empty()) << snapshot.dump();
}

TEST(SwayHelper, DisplayIdsStableAcrossHelpersAndTheBarsStripAsDock) {
  SwaySession& sway = sharedSway();
  HelperLines helper(onSway(sway));
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u) << displays.dump();
  // The same ids from another connection, as after a restart of the helper.
  HelperLines again(onSway(sway));
  EXPECT_EQ(again.request(R"({"type":"displays","id":2})", "displays")["displays"],
            displays["displays"]);

  // The bar on HEADLESS-2 reserves a strip at its top.
  json snapshot = snapshotUntil(helper, [](const json& s) { return !s["dock"].is_null(); });
  json dock = snapshot["dock"];
  ASSERT_FALSE(dock.is_null()) << snapshot.dump();
  EXPECT_EQ(dock["x"], 1280);
  EXPECT_EQ(dock["y"], 0);
  EXPECT_EQ(dock["w"], 1280);
  EXPECT_GT(dock["h"].get<double>(), 0);
  EXPECT_LT(dock["h"].get<double>(), 100);
}

// Sway 1.7 tells its IPC of no output change; the helper hears of one on a Wayland
// connection of its own, long before the outputs' re-read (ten minutes here).
TEST(SwayHelper, AMovedOrRescaledOutputIsInTheNextDisplaysWithoutTheReRead) {
  SwaySession& sway = sharedSway();
  HelperOptions options = onSway(sway);
  options.arguments.push_back("--resync-ms=600000");
  HelperLines helper(options);
  ASSERT_FALSE(displayOf(helper, 1280).is_null());
  struct Change {
    const char* command;
    const char* undo;
    double x, w;  // where the right output is then, and how wide
  };
  // Moving changes x and keeps the width; scale 2 keeps x and halves the width the helper reports,
  // 1280 / 2 = 640.
  for (const Change& change :
       {Change{"output HEADLESS-2 pos 1500 0", "output HEADLESS-2 pos 1280 0", 1500, 1280},
        Change{"output HEADLESS-2 scale 2", "output HEADLESS-2 scale 1", 1280, 640}}) {
    SCOPED_TRACE(change.command);
    ASSERT_TRUE(sway.command(change.command));
    // EXPECT and not ASSERT, so a failure still reaches the undo and the shared session gets its
    // layout back.
    EXPECT_TRUE(displayAppears(helper, change.x, change.w));
    ASSERT_TRUE(sway.command(change.undo));
    EXPECT_TRUE(displayAppears(helper, 1280, 1280));
  }
}

// Alone on an output without a bar a tiled view fills it, title bar and all; the
// compositor placed it there, so it is no fullscreen window.
TEST(SwayHelper, ALoneTiledViewIsNotFullscreen) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 17"));
  HelperLines helper(onSway(sway));
  auto client = sway.waylandClient();
  ASSERT_EQ(client->command("map t 400 300 org.tovrin.Tiled"), "ok");
  json snapshot = snapshotUntil(helper, [&](const json& s) {
    std::vector<json> views = windowsOf(s, client->pid());
    return views.size() == 1 && views[0]["w"] == 1280 && views[0]["h"] == 720;
  });
  ASSERT_EQ(windowsOf(snapshot, client->pid()).size(), 1u) << snapshot.dump();
  json state = helper.request(R"({"type":"fullscreenState","id":2})", "frontmostFullscreen");
  EXPECT_EQ(state["value"], false) << state.dump();
  EXPECT_EQ(state["displayIds"], json::array());
}

// The frontmost application is the focused view's, named by its app id, and none on an
// empty workspace.
TEST(SwayHelper, TheFrontmostIsTheFocusedViewsAndNoneOnAnEmptyWorkspace) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 13"));
  auto first = sway.waylandClient();
  auto second = sway.waylandClient();
  ASSERT_EQ(first->command("map one 300 200 org.tovrin.One"), "ok");
  ASSERT_EQ(second->command("map two 300 200 org.tovrin.Two"), "ok");
  HelperLines helper(onSway(sway));
  json frontmost = helper.request(R"({"type":"frontmost","id":1})", "frontmost");
  EXPECT_EQ(frontmost["pid"], second->pid());
  EXPECT_EQ(frontmost["appName"], "org.tovrin.Two");

  ASSERT_TRUE(sway.command("workspace 14"));
  EXPECT_FALSE(helper.waitFor(event("spaceChanged")).is_null());
  frontmost = helper.request(R"({"type":"frontmost","id":2})", "frontmost");
  EXPECT_TRUE(frontmost["pid"].is_null()) << "nothing has the focus on an empty workspace";
}

TEST(SwayHelper, LaunchAndTerminationWithTheDesktopEntrysName) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 15"));
  char home[] = "/tmp/tovrin-sway-data-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  std::string applications = std::string(home) + "/applications";
  mkdir(applications.c_str(), 0755);
  std::ofstream(applications + "/org.tovrin.Known.desktop")
      << "[Desktop Entry]\nType=Application\nName=Known App\nExec=true\n";

  HelperLines helper(onSway(sway, {std::string("XDG_DATA_HOME=") + home}));
  helper.request(R"({"type":"ping","id":1})", "pong");
  auto client = sway.waylandClient();
  pid_t pid = client->pid();
  ASSERT_EQ(client->command("map k 300 200 org.tovrin.Known"), "ok");
  ASSERT_EQ(client->command("map k2 300 200 org.tovrin.Known"), "ok");
  json launched = helper.waitFor(event("appLaunched", pid));
  ASSERT_FALSE(launched.is_null());
  EXPECT_EQ(launched["bundleId"], "org.tovrin.Known");
  EXPECT_EQ(launched["appName"], "Known App");
  json snapshot = helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  for (const json& window : windowsOf(snapshot, pid))
    EXPECT_EQ(window["bundleId"], "org.tovrin.Known");
  EXPECT_EQ(windowsOf(snapshot, pid).size(), 2u);

  // Closing a view is not the end of the application.
  ASSERT_EQ(client->command("close k2"), "ok");
  EXPECT_EQ(windowsOf(helper.request(R"({"type":"snapshot","id":3})", "snapshot"), pid).size(), 1u);

  client->kill();
  json terminated = helper.waitFor(event("appTerminated", pid));
  ASSERT_FALSE(terminated.is_null());
  EXPECT_EQ(terminated["appName"], "Known App");
  std::filesystem::remove_all(home);
}

// Only processes with views (or launched from a desktop entry) are applications; the
// init process and a client that has mapped nothing have no names.
TEST(SwayHelper, ProcessesWithoutViewsAreNotApplications) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 16"));
  HelperLines helper(onSway(sway));
  auto client = sway.waylandClient();
  auto appInfo = [&](int id, pid_t pid) {
    return helper.request(R"({"type":"appInfo","id":)" + std::to_string(id) + R"(,"pid":)" +
                              std::to_string(pid) + "}",
                          "appInfo");
  };
  for (pid_t pid : {pid_t{1}, client->pid(), helper.process().pid()}) {
    json info = appInfo(1, pid);
    EXPECT_EQ(info["pid"], pid);
    EXPECT_TRUE(info["appName"].is_null()) << info.dump();
    EXPECT_TRUE(info["bundleId"].is_null()) << info.dump();
  }
  ASSERT_EQ(client->command("map v 300 200 org.tovrin.Viewed"), "ok");
  snapshotUntil(helper, [&](const json& s) { return !windowsOf(s, client->pid()).empty(); });
  EXPECT_EQ(appInfo(2, client->pid())["appName"], "org.tovrin.Viewed");
}

// User plus system time the process has used so far, in clock ticks, from its stat line. The
// process must still exist.
long cpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name stands in parentheses and may itself hold spaces or parentheses, so parsing
  // starts two characters after the last closing one, at the state field.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  // State is field 3; passing over 11 fields, 3 to 13, leaves user time (14) and system time (15)
  // next.
  for (int i = 0; i < 11; ++i) fields >> skip;
  long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

// Idle, the helper wakes for its check once a second and the outputs' re-read every
// 5 s; a tick reads the mirror the events keep, with no request of its own to wait for
// (which would make two wake-ups of every tick).
TEST(SwayHelper, IdleTicksWaitOnNoRequest) {
  SwaySession& sway = sharedSway();
  HelperLines helper(onSway(sway));
  EXPECT_EQ(helper.request(R"({"type":"ping","id":1})", "pong")["id"], 1);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past the start-up work
  const pid_t pid = helper.process().pid();
  // The kernel counts from the start of the process, so the test takes the difference over ten
  // seconds.
  const long before = mainThreadWakeUps(pid);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const long wakeUps = mainThreadWakeUps(pid) - before;
  // Ten ticks, two re-reads and their replies; a request per tick makes about ten more.
  EXPECT_LT(wakeUps, 18) << "about 14 expected";
}

TEST(SwayHelper, CompositorKilledUnderTheHelper) {
  SwaySession sway;  // its own, since it dies
  HelperLines helper(onSway(sway, {}));
  helper.process();
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  ASSERT_EQ(displays["displays"].size(), 2u);

  sway.kill();
  // The requests report the loss in different ways: snapshot is answered with an error, displays
  // with an empty list, frontmost with a null pid.
  json snapshot = helper.request(R"({"type":"snapshot","id":2})", "error");
  EXPECT_EQ(snapshot["message"], "window list unavailable");
  EXPECT_EQ(helper.request(R"({"type":"displays","id":3})", "displays")["displays"], json::array());
  EXPECT_TRUE(helper.request(R"({"type":"frontmost","id":4})", "frontmost")["pid"].is_null());

  // Nothing spins while it is gone: a second of CPU time stays far below a busy loop's.
  long before = cpuTicks(helper.process().pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // With 100 ticks a second, a usual value, the limit is 25; a busy loop would use about 100.
  EXPECT_LT(cpuTicks(helper.process().pid()) - before, sysconf(_SC_CLK_TCK) / 4);
  EXPECT_EQ(helper.request(R"({"type":"ping","id":5})", "pong")["id"], 5);
}

}  // namespace
}  // namespace tovrin::testing

namespace tovrin::testing {
namespace {

TEST(SwayHelper, InputAccessWithoutReadableDevices) {
  SwaySession& sway = sharedSway();
  HelperLines helper(onSway(sway));
  json access = helper.request(R"({"type":"inputAccess","id":1})", "inputAccess");
  // Sway offers the virtual keyboard protocol; the input devices are the machine's.
  EXPECT_EQ(access["post"], true) << access.dump();
  // Whether the input devices can be read depends on the machine and the user, so the expected
  // value comes from a check made in this process.
  EXPECT_EQ(access["listen"], platform::evdev::inputDevicesReadable()) << access.dump();

  // Counting on, nobody typing: nothing to report, and the helper stays responsive.
  helper.process().write("{\"type\":\"setInputCounting\",\"on\":true}\n");
  helper.collect(0.4);
  EXPECT_EQ(helper.count([](const json& line) { return line["type"] == "input"; }), 0);
  EXPECT_EQ(helper.request(R"({"type":"ping","id":2})", "pong")["id"], 2);
}

TEST(SwayIdle, CompositorTellsWhenTheUserWentIdle) {
  SwaySession& sway = sharedSway();
  for (const std::string& entry : sway.helperEnvironment()) {
    if (entry.rfind("WAYLAND_DISPLAY=", 0) == 0) setenv("WAYLAND_DISPLAY", entry.c_str() + 16, 1);
  }
  auto idle = platform::wayland::CompositorIdle::open(std::chrono::milliseconds(200),
                                                      std::chrono::milliseconds(2000));
  ASSERT_TRUE(idle) << "sway offers an idle protocol";
  std::optional<double> seconds;
  eventually([&] {
    seconds = idle->secondsIdle();
    return !seconds || *seconds > 0;
  });
  ASSERT_TRUE(seconds);
  EXPECT_GE(*seconds, 0.2) << "no input devices: idle once the threshold passed";
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace tovrin::testing

namespace tovrin::testing {
namespace {

TEST(SwayHelper, ChosenWhenAWaylandSessionsIpcSocketAnswers) {
  SwaySession& sway = sharedSway();
  // Relies on WAYLAND_DISPLAY being the first entry of the helper environment; 16 is the length of
  // its name and equals sign.
  std::string wayland = "WAYLAND_DISPLAY=" + sway.helperEnvironment()[0].substr(16);
  struct Case {
    std::vector<std::string> environment;
    bool chosen;
  };
  // In order: an answering socket without a Wayland display is not enough; a dead SWAYSOCK falls
  // back to I3SOCK; so does a missing one; and with a dead SWAYSOCK and no I3SOCK sway is not
  // chosen.
  for (const Case& c : std::vector<Case>{
           {{"WAYLAND_DISPLAY", "SWAYSOCK=" + sway.ipcSocket()}, false},
           {{wayland, "SWAYSOCK=/nonexistent/sway.sock", "I3SOCK=" + sway.ipcSocket()}, true},
           {{wayland, "SWAYSOCK", "I3SOCK=" + sway.ipcSocket()}, true},
           {{wayland, "SWAYSOCK=/nonexistent/sway.sock", "I3SOCK"}, false},
       }) {
    HelperOptions options;
    options.environment = c.environment;
    // DISPLAY is removed as well, so a case that does not choose sway has no X11 desktop to turn
    // to and reports no displays.
    options.environment.push_back("DISPLAY");
    HelperLines helper(options);
    json displays = helper.request(R"({"type":"displays","id":1})", "displays");
    EXPECT_EQ(displays["displays"].size(), c.chosen ? 2u : 0u)
        << options.environment[0] << " " << options.environment[1];
  }
}

// Started outside sway's process tree, the helper may have the display but no socket,
// or the socket of a sway since restarted: sway's own socket in the runtime folder
// serves, but only for the display its sway holds.
TEST(SwayHelper, ChosenByItsSocketInTheRuntimeFolderForItsDisplayOnly) {
  SwaySession& sway = sharedSway();
  const std::string runtime = "XDG_RUNTIME_DIR=" + sway.runtimeDir();
  const std::string wayland = "WAYLAND_DISPLAY=" + sway.helperEnvironment()[0].substr(16);
  struct Case {
    std::vector<std::string> environment;
    bool chosen;
  };
  for (const Case& c : std::vector<Case>{
           {{wayland, "SWAYSOCK", "I3SOCK"}, true},
           {{wayland, "SWAYSOCK=/nonexistent/sway.sock", "I3SOCK"}, true},
           {{"WAYLAND_DISPLAY=" + sway.runtimeDir() + "/wayland-99", "SWAYSOCK", "I3SOCK"}, false},
       }) {
    HelperOptions options;
    options.environment = c.environment;
    options.environment.insert(options.environment.end(), {runtime, "DISPLAY"});
    asCompositorUser(options, sway);
    HelperLines helper(options);
    json displays = helper.request(R"({"type":"displays","id":1})", "displays");
    EXPECT_EQ(displays["displays"].size(), c.chosen ? 2u : 0u)
        << c.environment[0] << " " << c.environment[1];
  }
}

}  // namespace
}  // namespace tovrin::testing
