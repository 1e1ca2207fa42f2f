#include "tests/fullscreen/monitor_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace tovrin::testing {
namespace {

using Lines = std::vector<std::string>;
const std::string notCaptured = R"({"type":"screenCapture","value":false})";

// Compares the start of the line up to the comma after the id, so that id 7 does not match a
// snapshot with id 70.
bool isSnapshot(const std::string& line, const std::string& id) {
  return line.rfind(R"({"type":"snapshot","id":)" + id + ",", 0) == 0;
}

class PollerTest : public ::testing::Test {
 protected:
  MonitorWorld w;
  // Takes everything written since the last read and keeps the pushed snapshots. The other lines
  // are dropped, so a test that needs them has to read the output itself.
  std::vector<std::string> snapshotsSince() {
    std::vector<std::string> snapshots;
    for (const std::string& line : w.out.take()) {
      if (isSnapshot(line, "null")) snapshots.push_back(line);
    }
    return snapshots;
  }
};

TEST_F(PollerTest, SnapshotWithoutAWindowListAnswersTheErrorAlone) {
  w.windowSource.setNoList();
  w.poller.answerSnapshot(7);
  // The whole output is compared: a failed request brings no fullscreen or capture line after the
  // error.
  EXPECT_EQ(w.out.take(), Lines{R"({"type":"error","id":7,"message":"window list unavailable"})"});
}

TEST_F(PollerTest, SnapshotComesBeforeTheFullscreenAndCaptureLines) {
  // A window that fills the main display counts as fullscreen, so the first answer brings a change
  // to report.
  w.windowSource.setWindows({MonitorWorld::window(editorPid, mainBounds, 40)});
  w.poller.answerSnapshot(7);
  Lines lines = w.out.take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(isSnapshot(lines[0], "7")) << lines[0];
  EXPECT_NE(lines[0].find(R"("wid":40,"pid":501,"bundleId":"com.example.Editor")"),
            std::string::npos);
  EXPECT_NE(lines[0].find(R"("dock":{"x":0,"y":1000,"w":1512,"h":70})"), std::string::npos);
  EXPECT_EQ(lines[1], w.fullscreenEvent(true, "com.example.Editor", "[1]"));
  EXPECT_EQ(lines[2], notCaptured);
  EXPECT_EQ(w.windowSource.calls, 1);  // the check reuses the snapshot's list

  w.poller.answerSnapshot(8);  // nothing changed: the reply alone
  lines = w.out.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(isSnapshot(lines[0], "8"));
}

TEST_F(PollerTest, DockIsAskedAtMostEveryQuarterSecond) {
  w.poller.answerSnapshot(1);
  // At 0.1 s the last answer about the dock is reused. The next step brings the age to exactly
  // 0.25 s, which is already old enough to ask again.
  w.clock.advance(0.1);
  w.poller.answerSnapshot(2);
  EXPECT_EQ(w.server.dockCalls, 1);
  w.clock.advance(0.15);
  w.poller.answerSnapshot(3);
  EXPECT_EQ(w.server.dockCalls, 2);
}

TEST(PollRate, ClampAndLeeway) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double requested;
    double clamped;
  };
  // Rates above 60 or between 0 and 0.01 move to the nearest limit. Zero, negative and
  // not-a-number all become 0, which turns polling off, so none of them is raised to the lower
  // limit.
  for (const Case c :
       {Case{1000, 60}, Case{0.001, 0.01}, Case{10, 10}, Case{0, 0}, Case{-1, 0}, Case{nan, 0}}) {
    EXPECT_EQ(clampPollRate(c.requested), c.clamped) << c.requested;
  }
  // The leeway is a twentieth of the interval: at 60 Hz that is 16667 / 20, cut to 833
  // microseconds, and at 0.01 Hz it is 100 s / 20 = 5 s.
  EXPECT_EQ(pollLeeway(60), std::chrono::microseconds(833));
  EXPECT_EQ(pollLeeway(10), std::chrono::microseconds(5000));
  EXPECT_EQ(pollLeeway(0.01), std::chrono::seconds(5));
}

TEST_F(PollerTest, FirstPushComesAtOnceThenOnePerInterval) {
  w.poller.setRate(10);
  // Advancing by nothing runs what is due now, which shows that the first push does not wait for
  // an interval.
  w.dispatch.advance(0);
  EXPECT_EQ(snapshotsSince().size(), 1u);
  w.dispatch.advance(0.1);
  EXPECT_EQ(snapshotsSince().size(), 1u);
  // Stops at 0.65 s, halfway between two ticks, so rounding in the clock cannot add or lose one.
  w.dispatch.advance(0.55);  // ticks at 0.2 to 0.6 s
  EXPECT_EQ(snapshotsSince().size(), 5u);

  // Kept across the rate changes below, to tell whether the poller left this timer alone or
  // replaced it.
  const auto timer = w.dispatch.armedTimers().at(0);
  EXPECT_EQ(timer->interval, 0.1);
  EXPECT_EQ(timer->leeway, std::chrono::microseconds(5000));

  w.poller.setRate(10);  // unchanged: the same timer runs on undisturbed
  w.dispatch.advance(0);
  EXPECT_EQ(snapshotsSince().size(), 0u);
  EXPECT_EQ(timer->schedules, 1);
  EXPECT_EQ(w.dispatch.armedTimers().size(), 1u);

  w.poller.setRate(20);  // replaced; the first tick at the new rate is immediate
  w.dispatch.advance(0);
  EXPECT_EQ(snapshotsSince().size(), 1u);
  EXPECT_TRUE(timer->cancelled);
  EXPECT_EQ(w.dispatch.armedTimers().at(0)->interval, 0.05);

  w.poller.setRate(0);
  w.dispatch.advance(10);
  EXPECT_EQ(snapshotsSince().size(), 0u);
}

TEST_F(PollerTest, ClampedRatesSetTheTimer) {
  w.poller.setRate(1000);
  EXPECT_EQ(w.poller.hz(), 60);
  w.poller.setRate(0.001);
  EXPECT_EQ(w.poller.hz(), 0.01);
  w.dispatch.advance(0);
  EXPECT_EQ(snapshotsSince().size(), 1u);
  // Stops just short of the second tick, which is due 100 s after the first.
  w.dispatch.advance(99.9);
  EXPECT_EQ(snapshotsSince().size(), 0u);
  w.dispatch.advance(0.1);  // one every 100 s
  EXPECT_EQ(snapshotsSince().size(), 1u);
}

TEST_F(PollerTest, RateChangesSwitchTheFullscreenIdleTimer) {
  w.poller.setRate(0);  // unchanged from the start: the monitor is not told
  EXPECT_FALSE(w.fullscreen->idleTimerRunning());
  struct Step {
    double hz;
    bool idle;
  };
  // The idle timer runs at rates below 1 Hz, 0 included, and stops from 1 Hz on. The steps cross
  // that limit in both directions.
  for (const Step& step : {Step{0.5, true}, Step{1, false}, Step{2, false}, Step{0, true}}) {
    w.poller.setRate(step.hz);
    EXPECT_EQ(w.fullscreen->idleTimerRunning(), step.idle) << step.hz;
  }
}

TEST_F(PollerTest, TickWithoutAWindowListWritesNothing) {
  w.poller.setRate(1);
  // No list and an empty list are different things. The first makes the tick write nothing; the
  // second is a valid answer and brings the snapshot with both state lines. The timer also
  // survives the failed tick.
  w.windowSource.setNoList();
  w.dispatch.advance(0);
  EXPECT_EQ(w.out.take(), Lines{});
  w.windowSource.setWindows({});
  w.dispatch.advance(1);
  const Lines lines = w.out.take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(isSnapshot(lines[0], "null"));
}

TEST_F(PollerTest, TicksPruneTheIdentityCacheAndRequestsDoNot) {
  for (pid_t pid = 1000; pid < 1070; ++pid) w.applications.add(pid, std::nullopt, "Tool");
  // Fills the cache with 70 identities. The request adds the editor to make 71 and removes
  // nothing, and the tick then keeps only the processes that own a listed window, which leaves
  // one.
  for (pid_t pid = 1000; pid < 1070; ++pid) (void)w.apps.identity(pid);
  w.windowSource.setWindows({MonitorWorld::window(editorPid, mainBounds)});
  w.poller.answerSnapshot(1);
  EXPECT_EQ(w.apps.size(), 71u);
  w.poller.pollTick();
  EXPECT_EQ(w.apps.size(), 1u);
  EXPECT_TRUE(w.apps.contains(editorPid));
}

// The windows' part of a snapshot is kept while the source's change count and the
// identity cache stay the same; whatever moves either is read and written afresh. The
// check after it decides again only when the desktop may have changed.
TEST_F(PollerTest, UnchangedDesktopKeepsTheWindowsPartAndAnyChangeRereadsIt) {
  const auto windowsPart = [](const std::string& line) {
    const std::size_t from = line.find(R"("windows":)");
    return line.substr(from, line.find(R"(,"dock":)") - from);
  };
  struct Case {
    const char* change;
    std::function<void(MonitorWorld&)> make;
    bool reread;
    bool decidedAgain;
    const char* expected;  // in the second line's windows part
  };
  const std::vector<Case> cases = {
      {"nothing", [](MonitorWorld&) {}, false, false, R"("bundleId":"com.example.Editor")"},
      {"the window list",
       [](MonitorWorld& m) {
         m.windowSource.setWindows({MonitorWorld::window(editorPid, mainBounds, 41)});
       },
       true, true, R"("wid":41,)"},
      {"an owner's identity",
       [](MonitorWorld& m) {
         m.applications.add(editorPid, "com.example.Renamed", "Renamed");
         m.apps.invalidate(editorPid);
       },
       true, false, R"("bundleId":"com.example.Renamed")"},
      {"nothing, but the count is unknown", [](MonitorWorld& m) { m.windowSource.changes.reset(); },
       true, true, R"("bundleId":"com.example.Editor")"},
  };
  for (const Case& c : cases) {
    MonitorWorld m;
    m.windowSource.changes = 0;
    m.windowSource.setWindows({MonitorWorld::window(editorPid, mainBounds, 40)});
    m.poller.answerSnapshot(1);
    const std::string first = m.out.take().at(0);
    const int reads = m.windowSource.calls;
    const int decisions = m.server.spaceCalls;
    c.make(m);
    m.clock.advance(1);
    m.poller.answerSnapshot(2);
    const std::string second = m.out.take().at(0);
    EXPECT_TRUE(isSnapshot(second, "2")) << c.change;
    EXPECT_NE(second, first) << c.change;  // its own id and time
    EXPECT_EQ(m.windowSource.calls > reads, c.reread) << c.change;
    EXPECT_EQ(m.server.spaceCalls > decisions, c.decidedAgain) << c.change;
    EXPECT_NE(windowsPart(second).find(c.expected), std::string::npos)
        << c.change << ": " << second;
  }
}

}  // namespace
}  // namespace tovrin::testing
