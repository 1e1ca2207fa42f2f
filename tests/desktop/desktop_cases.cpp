// The cases every desktop must pass, through the real helper, written once against
// DesktopFixture; each test program instantiates them for its desktops.

#include "tests/desktop/desktop_cases.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/helper_lines.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::testing {
namespace {

using nlohmann::json;

Frame frameOf(const json& object) {
  return {object["x"].get<double>(), object["y"].get<double>(), object["w"].get<double>(),
          object["h"].get<double>()};
}

std::string text(const std::optional<Frame>& frame) {
  if (!frame) return "none";
  return std::to_string(frame->x) + "," + std::to_string(frame->y) + " " +
         std::to_string(frame->w) + "x" + std::to_string(frame->h);
}

TEST_P(DesktopCases, ANativeWindowIsListedWithItsOwnerAndFrame) {
  HelperLines helper;
  auto app = desktop_->launch();
  ASSERT_TRUE(app->map("doc", {300, 200, 500, 400}));
  // The window manager may still be placing the frame when it reports the window mapped.
  std::vector<json> listed;
  std::optional<Frame> frame;
  EXPECT_TRUE(eventually([&] {
    listed = windowsOf(helper, app->pid());
    frame = app->frame("doc");
    return listed.size() == 1 && frame && frameOf(listed[0]) == *frame;
  })) << listed.size()
      << " windows, the helper's first at " << (listed.empty() ? "none" : text(frameOf(listed[0])))
      << ", the frame at " << text(frame);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["layer"], 0);
  EXPECT_EQ(listed[0]["onScreen"], true);
  EXPECT_EQ(listed[0]["alpha"], 1);
}

TEST_P(DesktopCases, AMinimisedWindowLeavesTheListAndTheOtherStays) {
  TOVRIN_SKIP_WITHOUT(DesktopFeature::minimise);
  HelperLines helper;
  auto app = desktop_->launch();
  ASSERT_TRUE(app->map("kept", {100, 100, 400, 300}));
  ASSERT_TRUE(app->map("gone", {600, 100, 400, 300}));
  ASSERT_TRUE(app->minimise("gone"));
  std::vector<json> listed;
  EXPECT_TRUE(eventually([&] { return (listed = windowsOf(helper, app->pid())).size() == 1; }))
      << listed.size() << " windows listed";
  std::optional<Frame> kept = app->frame("kept");
  ASSERT_TRUE(kept);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(frameOf(listed[0]), *kept);
}

TEST_P(DesktopCases, ActivationIsReportedAndMakesTheApplicationFrontmost) {
  HelperLines helper;
  // Connected before the windows map: the one focused on mapping must come as an event,
  // not as the state the helper starts from.
  ASSERT_TRUE(helper.waitForDesktop());
  auto first = desktop_->launch();
  auto second = desktop_->launch();
  ASSERT_TRUE(first->map("one", {100, 100, 400, 300}));
  ASSERT_TRUE(second->map("two", {700, 300, 400, 300}));
  // The window mapped last first: a manager that focuses new windows late (fluxbox) then
  // focuses the one asked for, not another.
  for (DesktopApp* app : {second.get(), first.get(), second.get()}) {
    ASSERT_TRUE(app->activate(app == first.get() ? "one" : "two"));
    json activated = helper.waitFor(event("appActivated", app->pid()));
    EXPECT_FALSE(activated.is_null()) << "no activation of " << app->pid();
    EXPECT_EQ(activated["appName"], app->appName());
    json front = frontmost(helper);
    EXPECT_EQ(front["pid"], app->pid()) << front.dump();
    EXPECT_EQ(front["fullscreen"], false);
  }
}

TEST_P(DesktopCases, FullscreenOnOneDisplayIsReportedForItAloneAndEndsWhenLeft) {
  TOVRIN_SKIP_WITHOUT(DesktopFeature::monitorScreens);
  HelperLines helper;
  json screens = displays(helper);
  ASSERT_EQ(screens.size(), 2u) << screens.dump();
  auto app = desktop_->launch();
  ASSERT_TRUE(app->map("video", {2100, 200, 640, 480}));
  ASSERT_TRUE(app->activate("video"));
  // The display the window manager put it on (the right one, unless it chose otherwise).
  std::optional<Frame> placed = app->frame("video");
  ASSERT_TRUE(placed);
  // The displays come in the compositor's order, which need not be left to right.
  const double middle = placed->x + placed->w / 2;
  json screen =
      middle >= frameOf(screens[0]).x + frameOf(screens[0]).w || middle < frameOf(screens[0]).x
          ? screens[1]
          : screens[0];
  // Not yet: however the manager framed it (a tiling one gives it the whole monitor).
  json before = helper.request(R"({"type":"fullscreenState","id":-1})", "frontmostFullscreen");
  EXPECT_EQ(before["value"], false) << before.dump() << "; the window covers " << text(placed);

  ASSERT_TRUE(app->fullscreen("video", true));
  json on = helper.waitFor(
      [](const json& line) {
        return field(line, "type") == "frontmostFullscreen" && field(line, "value") == true;
      },
      10.0);
  std::optional<Frame> covering = app->frame("video");
  ASSERT_FALSE(on.is_null()) << "no fullscreen reported; the window covers " << text(covering);
  EXPECT_FALSE(on.contains("id"));
  EXPECT_EQ(on["displayIds"], json::array({screen["id"]}))
      << on.dump() << "; the window covers " << text(covering);
  EXPECT_EQ(covering, frameOf(screen));

  ASSERT_TRUE(app->fullscreen("video", false));
  json off = helper.waitFor(
      [](const json& line) {
        return field(line, "type") == "frontmostFullscreen" && field(line, "value") == false;
      },
      10.0);
  ASSERT_FALSE(off.is_null()) << "the end of fullscreen was not reported";
  EXPECT_EQ(off["displayIds"], json::array());
}

// In the compositor's order, which need not be left to right; the one at the origin is
// the main one.
TEST_P(DesktopCases, BothDisplaysAreListedWithTheFirstAsMain) {
  HelperLines helper;
  json screens = displays(helper);
  ASSERT_EQ(screens.size(), 2u) << screens.dump();
  json left = screens[0], right = screens[1];
  if (left["x"] > right["x"]) std::swap(left, right);
  const std::vector<Frame> expected = desktop_->displays();
  ASSERT_EQ(expected.size(), 2u);
  // These keys and no others.
  auto entry = [](const json& id, const Frame& frame, bool main) {
    return json{{"id", id},     {"x", frame.x}, {"y", frame.y},
                {"w", frame.w}, {"h", frame.h}, {"main", main}};
  };
  EXPECT_EQ(left, entry(left["id"], expected[0], true));
  EXPECT_EQ(right, entry(right["id"], expected[1], false));
  EXPECT_NE(left["id"], right["id"]);
}

TEST_P(DesktopCases, LaunchAndTerminationAreReportedOnce) {
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  auto app = desktop_->launch();
  const pid_t pid = app->pid();
  ASSERT_TRUE(app->map("first", {100, 100, 300, 200}));
  json launched = helper.waitFor(event("appLaunched"));
  EXPECT_EQ(field(launched, "pid"), pid) << launched.dump();
  ASSERT_TRUE(app->map("second", {500, 300, 300, 200}));
  app->kill();
  json terminated = helper.waitFor(event("appTerminated"));
  EXPECT_EQ(field(terminated, "pid"), pid) << terminated.dump();
  // Past the follow-up check after the last change and a snapshot that no longer has it.
  helper.collect(0.8);
  ASSERT_TRUE(helper.waitForDesktop());
  EXPECT_EQ(helper.count(event("appLaunched", pid)), 1);
  EXPECT_EQ(helper.count(event("appTerminated", pid)), 1);
}

// Named by its desktop entry: a Wayland application by the entry its app id names, an
// X11 one by the entry whose StartupWMClass is its class.
TEST_P(DesktopCases, AnApplicationIsNamedByItsDesktopEntry) {
  char home[] = "/tmp/tovrin-cases-data-XXXXXX";
  ASSERT_NE(::mkdtemp(home), nullptr);
  const std::filesystem::path applications = std::filesystem::path(home) / "applications";
  std::filesystem::create_directories(applications);
  auto app = desktop_->launch();
  std::ofstream(applications / (app->desktopEntryId() + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=Tovrin Cases\nExec=true\n";
  std::ofstream(applications / "tovrin-test-client.desktop")
      << "[Desktop Entry]\nType=Application\nName=Tovrin Cases\nExec=true\n"
         "StartupWMClass=TovrinTestClient\n";
  HelperOptions options;
  options.environment = {std::string("XDG_DATA_HOME=") + home};
  HelperLines helper(options);
  ASSERT_TRUE(helper.waitForDesktop());
  ASSERT_TRUE(app->map("named", {100, 100, 300, 200}));
  json launched = helper.waitFor(event("appLaunched", app->pid()));
  EXPECT_EQ(field(launched, "appName"), "Tovrin Cases") << launched.dump();
  std::filesystem::remove_all(home);
}

// Back to the first desktop at the end of a case, whatever happened in it.
struct BackToFirstDesktop {
  DesktopFixture* desktop;
  ~BackToFirstDesktop() { desktop->switchDesktop(0); }
};

TEST_P(DesktopCases, ADesktopSwitchIsReportedEachWay) {
  // From the first desktop: under i3 the current one follows the focus between monitors.
  ASSERT_TRUE(desktop_->switchDesktop(0));
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  ASSERT_TRUE(helper.waitForDesktop());
  BackToFirstDesktop back{desktop_};
  ASSERT_TRUE(desktop_->switchDesktop(1));
  EXPECT_FALSE(helper.waitFor(event("spaceChanged")).is_null());
  ASSERT_TRUE(desktop_->switchDesktop(0));
  EXPECT_FALSE(helper.waitFor(event("spaceChanged")).is_null());
}

TEST_P(DesktopCases, TheWindowsOfADesktopLeftAreNotListedUntilItIsBack) {
  TOVRIN_SKIP_WITHOUT(DesktopFeature::oneDesktopShown);
  ASSERT_TRUE(desktop_->switchDesktop(0));
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  auto app = desktop_->launch();
  ASSERT_TRUE(app->map("here", {100, 100, 400, 300}));
  ASSERT_EQ(windowsOf(helper, app->pid()).size(), 1u);
  BackToFirstDesktop back{desktop_};
  ASSERT_TRUE(desktop_->switchDesktop(1));
  EXPECT_TRUE(eventually([&] { return windowsOf(helper, app->pid()).empty(); }))
      << "the window of the desktop left is still listed";
  ASSERT_TRUE(desktop_->switchDesktop(0));
  EXPECT_TRUE(eventually([&] { return windowsOf(helper, app->pid()).size() == 1; }));
}

// A tap is one key and a click one left press, each counted once.
TEST_P(DesktopCases, InputIsCountedWhileCountingIsOn) {
  TOVRIN_SKIP_WITHOUT(DesktopFeature::makeInput);
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  helper.process().write(R"({"type":"setInputCounting","on":true})"
                         "\n");
  // No reply to wait for; a ping behind it returns once counting is on.
  ASSERT_TRUE(helper.roundTrip(++id_));
  ASSERT_TRUE(desktop_->makeInput(3, 2));
  std::uint64_t keys = 0, left = 0;
  while (keys < 3 || left < 2) {
    json line = helper.waitFor(event("input"), 5.0);
    if (line.is_null()) break;
    keys += line["keys"].get<std::uint64_t>();
    left += line["left"].get<std::uint64_t>();
  }
  EXPECT_EQ(keys, 3u);
  EXPECT_EQ(left, 2u);
}

// Under X11 the windows stay while their manager is gone and the new one frames them
// again; a Wayland compositor takes its windows with it, so there only the new ones are
// to be tracked.
TEST_P(DesktopCases, TheWindowManagerKilledAndRestartedLeavesTheHelperTracking) {
  TOVRIN_SKIP_WITHOUT(DesktopFeature::restartManager);
  HelperLines helper;
  auto app = desktop_->launch();
  ASSERT_TRUE(app->map("steady", {200, 150, 400, 300}));
  ASSERT_TRUE(app->activate("steady"));
  auto hasSteady = [&](const json& s) { return testing::windowsOf(s, app->pid()).size() == 1; };
  ASSERT_TRUE(hasSteady(snapshotUntil(helper, hasSteady)));

  ASSERT_TRUE(desktop_->restartManager()) << GetParam() << " did not come back";
  if (!desktop_->unsupported(DesktopFeature::windowsOutliveManager)) {
    std::vector<json> listed;
    std::optional<Frame> frame;
    EXPECT_TRUE(eventually([&] {
      listed = windowsOf(helper, app->pid());
      frame = app->frame("steady");
      return listed.size() == 1 && frame && frameOf(listed[0]) == *frame;
    })) << listed.size()
        << " windows, the frame at " << text(frame);
  } else {
    json snapshot = snapshotUntil(
        helper, [&](const json& s) { return testing::windowsOf(s, app->pid()).empty(); }, 20.0);
    EXPECT_TRUE(testing::windowsOf(snapshot, app->pid()).empty()) << snapshot.dump();
  }

  // The new manager's activations and windows reach the helper as the old one's did.
  auto other = desktop_->launch();
  ASSERT_TRUE(other->map("later", {700, 300, 400, 300}));
  ASSERT_TRUE(other->activate("later"));
  EXPECT_FALSE(helper.waitFor(event("appActivated", other->pid()), 20.0).is_null());
  EXPECT_EQ(frontmost(helper)["pid"], other->pid());
  auto hasLater = [&](const json& s) { return testing::windowsOf(s, other->pid()).size() == 1; };
  EXPECT_TRUE(hasLater(snapshotUntil(helper, hasLater, 20.0)));
  EXPECT_EQ(helper.process().waitForExit(0.0), -1) << "the helper ended";
}

}  // namespace
}  // namespace tovrin::testing
