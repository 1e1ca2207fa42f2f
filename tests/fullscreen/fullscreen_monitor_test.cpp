#include "helper/fullscreen/fullscreen_commands.h"
#include "tests/fullscreen/monitor_world.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

using Lines = std::vector<std::string>;
const std::string notCaptured = R"({"type":"screenCapture","value":false})";

class FullscreenMonitorTest : public ::testing::Test {
 protected:
  MonitorWorld w;
  FullscreenMonitor& monitor() { return *w.fullscreen; }
};

TEST_F(FullscreenMonitorTest, FirstCheckReportsTheStateThenTheCaptureState) {
  monitor().check(nullptr, true);
  EXPECT_EQ(w.out.take(),
            (Lines{w.fullscreenEvent(false, "com.example.Editor", "[]"), notCaptured}));
}

TEST_F(FullscreenMonitorTest, UnchangedStateSendsNothingAndChangesAreReported) {
  const std::vector<WindowEntry> fullscreenEditor{MonitorWorld::window(editorPid, mainBounds)};
  monitor().check(&fullscreenEditor, false);
  EXPECT_EQ(w.out.take(),
            (Lines{w.fullscreenEvent(true, "com.example.Editor", "[1]"), notCaptured}));
  monitor().check(&fullscreenEditor, false);
  EXPECT_EQ(w.out.take(), Lines{});
  EXPECT_EQ(w.windowSource.calls, 0);  // the given list is used, none is read

  // Another fullscreen application on the same display: a change worth telling.
  w.applications.bringToFront(browserPid);
  w.clock.advance(w.settings.resyncInterval);
  const std::vector<WindowEntry> fullscreenBrowser{MonitorWorld::window(browserPid, mainBounds)};
  monitor().check(&fullscreenBrowser, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(true, "com.example.Browser", "[1]")});

  // Leaving fullscreen is reported; then switching between windowed applications is not.
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(false, "com.example.Browser", "[]")});
  w.applications.bringToFront(editorPid);
  monitor().check(nullptr, true);
  EXPECT_EQ(w.out.take(), Lines{});
  EXPECT_EQ(monitor().lastReported()->bundleId, "com.example.Browser");  // last reported, not seen
}

TEST_F(FullscreenMonitorTest, WithoutAFrontmostProcessNoWindowListIsRead) {
  w.applications.frontmost.reset();
  w.windowSource.setNoList();
  monitor().check(nullptr, true);
  EXPECT_EQ(w.windowSource.calls, 0);
  EXPECT_EQ(w.out.take(), (Lines{w.fullscreenEvent(false, nullptr, "[]"), notCaptured}));
}

TEST_F(FullscreenMonitorTest, UnreadableWindowListRecordsNothingButStillSamplesCapture) {
  w.windowSource.setNoList();
  EXPECT_FALSE(monitor().evaluate(nullptr, true));
  monitor().check(nullptr, true);
  EXPECT_EQ(w.out.take(), Lines{notCaptured});
  EXPECT_FALSE(monitor().lastReported());
}

TEST_F(FullscreenMonitorTest, SpaceListAddsDisplaysAndCachedChecksAskOnlyForIt) {
  w.displaySource.addDisplay(2, sideBounds);
  w.displaySource.uuids[2] = "UUID-2";
  w.server.spaces = std::vector<platform::SpaceRecord>{FakeWindowServer::space("UUID-2", 4),
                                                       FakeWindowServer::space("UUID-1", 0)};
  const std::vector<WindowEntry> fullscreenEditor{MonitorWorld::window(editorPid, mainBounds)};
  std::optional<FullscreenState> state = monitor().evaluate(&fullscreenEditor, true);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->displayIds, (std::vector<std::uint32_t>{1, 2}));  // display order

  // Non-fresh checks within the resync interval: space list only.
  const int uuids = w.displaySource.uuidCalls;
  const int lists = w.displaySource.countCalls;
  const int fronts = w.applications.frontmostCalls;
  const int spaces = w.server.spaceCalls;
  for (int i = 0; i < 3; ++i) monitor().check(&fullscreenEditor, false);
  EXPECT_EQ(w.displaySource.uuidCalls, uuids);
  EXPECT_EQ(w.displaySource.countCalls, lists);
  EXPECT_EQ(w.applications.frontmostCalls, fronts);
  EXPECT_EQ(w.server.spaceCalls, spaces + 3);

  // Without the space list the windows alone decide.
  w.server.spaces.reset();
  state = monitor().evaluate(&fullscreenEditor, false);
  EXPECT_EQ(state->displayIds, (std::vector<std::uint32_t>{1}));
}

// A source that tells its changes lets a check on an unchanged desktop keep the last
// outcome without reading the windows or the spaces; whatever could change the outcome
// (the source's count, the frontmost process, the displays, a given or a fresh reading)
// is decided again, and every line comes out as it would have.
TEST_F(FullscreenMonitorTest, ChecksOfAnUnchangedDesktopKeepTheLastOutcome) {
  w.windowSource.changes = 0;
  w.server.spaces = std::vector<platform::SpaceRecord>{FakeWindowServer::space("UUID-1", 0)};
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(),
            (Lines{w.fullscreenEvent(false, "com.example.Editor", "[]"), notCaptured}));
  const int lists = w.windowSource.calls, spaces = w.server.spaceCalls;
  for (int i = 0; i < 3; ++i) monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{});
  EXPECT_EQ(w.windowSource.calls, lists);
  EXPECT_EQ(w.server.spaceCalls, spaces);

  // The editor's window goes fullscreen: the count moves, and the next check sees it.
  w.windowSource.setWindows({MonitorWorld::window(editorPid, mainBounds)});
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(true, "com.example.Editor", "[1]")});

  // So does a space that turns fullscreen under a windowed editor.
  w.windowSource.setWindows({});
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(false, "com.example.Editor", "[]")});
  w.server.spaces = std::vector<platform::SpaceRecord>{FakeWindowServer::space("UUID-1", 4)};
  ++*w.windowSource.changes;
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(true, "com.example.Editor", "[1]")});
  w.server.spaces = std::vector<platform::SpaceRecord>{FakeWindowServer::space("UUID-1", 0)};
  ++*w.windowSource.changes;

  // Another frontmost application, with the desktop as it was.
  w.windowSource.setWindows({MonitorWorld::window(browserPid, mainBounds)});
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(false, "com.example.Editor", "[]")});
  w.applications.bringToFront(browserPid);
  w.clock.advance(w.settings.resyncInterval);
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(true, "com.example.Browser", "[1]")});

  // Other displays, with the desktop as it was: the window no longer fills one.
  w.displaySource.active[0].bounds = sideBounds;
  w.displayCache.invalidate();
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(false, "com.example.Browser", "[]")});
  w.displaySource.active[0].bounds = mainBounds;
  w.displayCache.invalidate();
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(true, "com.example.Browser", "[1]")});

  // A check on a given list decides from that list; the next one reads the source again.
  const std::vector<WindowEntry> windowed{MonitorWorld::window(browserPid, {0, 0, 300, 200})};
  monitor().check(&windowed, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(false, "com.example.Browser", "[]")});
  monitor().check(nullptr, false);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(true, "com.example.Browser", "[1]")});

  // A fresh check always reads.
  const int before = w.windowSource.calls;
  monitor().check(nullptr, true);
  EXPECT_EQ(w.windowSource.calls, before + 1);
  EXPECT_EQ(w.out.take(), Lines{});
}

TEST_F(FullscreenMonitorTest, ABurstOfQuickChecksGetsOneFreshFollowUp) {
  for (int i = 0; i < 5; ++i) {
    if (i > 0) w.dispatch.advance(0.1);
    monitor().checkSoon();
  }
  EXPECT_EQ(w.windowSource.calls, 5);  // five immediate checks
  const int fronts = w.applications.frontmostCalls;
  w.dispatch.advance(0.59);
  EXPECT_EQ(w.windowSource.calls, 5);
  w.dispatch.advance(0.01);  // 0.6 s after the fifth
  EXPECT_EQ(w.windowSource.calls, 6);
  EXPECT_EQ(w.applications.frontmostCalls, fronts + 1);  // fresh: the tracker resynchronised
  w.dispatch.advance(2);
  EXPECT_EQ(w.windowSource.calls, 6);
}

TEST(FullscreenMonitorFollowUp, NoneWithADelayOfZeroAndNoneOnceTheMonitorIsGone) {
  HelperSettings settings;
  settings.fullscreenFollowUpDelay = 0;
  MonitorWorld noDelay(settings);
  noDelay.fullscreen->checkSoon();
  EXPECT_EQ(noDelay.windowSource.calls, 1);
  EXPECT_EQ(noDelay.dispatch.pendingDelayedCalls(), 0u);

  MonitorWorld gone;
  gone.fullscreen->checkSoon();
  gone.fullscreen->updateIdleTimer(0);
  gone.out.take();
  gone.fullscreen.reset();
  gone.dispatch.advance(2);
  EXPECT_EQ(gone.out.take(), Lines{});
  EXPECT_EQ(gone.windowSource.calls, 1);
}

TEST_F(FullscreenMonitorTest, IdleTimerRunsWhileThePollerIsSlower) {
  struct Step {
    double pollHz;
    bool running;
  };
  for (const Step& step : {Step{0.5, true}, Step{1, false}, Step{2, false}, Step{0, true}}) {
    monitor().updateIdleTimer(step.pollHz);
    EXPECT_EQ(monitor().idleTimerRunning(), step.running) << step.pollHz;
    EXPECT_EQ(w.dispatch.armedTimers().size(), step.running ? 1u : 0u) << step.pollHz;
  }
  const auto timer = w.dispatch.armedTimers().at(0);
  EXPECT_EQ(timer->interval, 1.0);
  EXPECT_EQ(timer->due, w.clock.monotonic + 1.0);  // first firing one interval from now
  EXPECT_EQ(timer->leeway, std::chrono::milliseconds(200));

  monitor().updateIdleTimer(0.2);  // still wanted: the same timer runs on
  EXPECT_EQ(timer->schedules, 1);

  w.dispatch.advance(3);
  EXPECT_EQ(timer->firings, 3);
  EXPECT_EQ(w.windowSource.calls, 3);  // each firing is a non-fresh check
  EXPECT_EQ(w.out.take(),
            (Lines{w.fullscreenEvent(false, "com.example.Editor", "[]"), notCaptured}));
}

TEST(FullscreenMonitorIdle, RateZeroMeansNoTimerAndOtherRatesScaleTheLeeway) {
  HelperSettings off;
  off.fullscreenIdleHz = 0;
  MonitorWorld never(off);
  for (double hz : {0.0, 0.5, 30.0}) never.fullscreen->updateIdleTimer(hz);
  EXPECT_TRUE(never.dispatch.timers().empty());

  HelperSettings fast;
  fast.fullscreenIdleHz = 3;
  MonitorWorld thrice(fast);
  thrice.fullscreen->updateIdleTimer(0);
  EXPECT_EQ(thrice.dispatch.armedTimers().at(0)->leeway, std::chrono::milliseconds(66));

  HelperSettings barely;
  barely.fullscreenIdleHz = 1e-300;  // accepted at launch; must not overflow the timer
  MonitorWorld rare(barely);
  rare.fullscreen->updateIdleTimer(0);
  const auto timer = rare.dispatch.armedTimers().at(0);
  EXPECT_EQ(timer->interval, 365.0 * 24 * 3600);
  EXPECT_EQ(timer->leeway, std::chrono::milliseconds(6'307'200'000));  // 20 % of a year
}

TEST_F(FullscreenMonitorTest, FullscreenStateRepliesAndReportsAChangeOnce) {
  answerFullscreenState(4, monitor(), w.out);
  const std::string reply =
      R"({"type":"frontmostFullscreen","id":4,"value":false,"bundleId":"com.example.Editor","displayIds":[]})";
  // First state: the reply, then the same state as an event; no capture line.
  EXPECT_EQ(w.out.take(), (Lines{reply, w.fullscreenEvent(false, "com.example.Editor", "[]")}));
  answerFullscreenState(4, monitor(), w.out);
  EXPECT_EQ(w.out.take(), Lines{reply});

  w.windowSource.setNoList();
  answerFullscreenState(5, monitor(), w.out);
  EXPECT_EQ(w.out.take(), Lines{R"({"type":"error","id":5,"message":"window list unavailable"})"});
}

TEST_F(FullscreenMonitorTest, FrontmostRepliesFromAFreshEvaluation) {
  w.windowSource.setWindows({MonitorWorld::window(browserPid, mainBounds)});
  w.applications.bringToFront(browserPid);
  answerFrontmost(9, monitor(), w.frontmost, w.out);
  EXPECT_EQ(w.out.take(),
            (Lines{R"({"type":"frontmost","id":9,"bundleId":"com.example.Browser","pid":502,)"
                   R"("appName":"Browser","fullscreen":true})",
                   w.fullscreenEvent(true, "com.example.Browser", "[1]")}));
}

TEST_F(FullscreenMonitorTest, FrontmostWithoutAWindowListOrAPid) {
  w.windowSource.setNoList();
  answerFrontmost(1, monitor(), w.frontmost, w.out);
  EXPECT_EQ(w.out.take(),
            Lines{R"({"type":"frontmost","id":1,"bundleId":"com.example.Editor","pid":501,)"
                  R"("appName":"Editor","fullscreen":false})"});
  EXPECT_FALSE(monitor().lastReported());

  w.applications.frontmost = platform::RunningApplication{"com.example.Kernel", "Kernel", 0};
  answerFrontmost(2, monitor(), w.frontmost, w.out);
  EXPECT_EQ(w.out.take(),
            (Lines{R"({"type":"frontmost","id":2,"bundleId":"com.example.Kernel","pid":null,)"
                   R"("appName":"Kernel","fullscreen":false})",
                   w.fullscreenEvent(false, "com.example.Kernel", "[]")}));
}

}  // namespace
}  // namespace tovrin::testing
