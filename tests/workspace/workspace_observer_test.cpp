/*
 * Posts workspace notifications through a fake event source and checks what the observer does with
 * them: the lines it writes, the identities it forgets, the application it tracks as frontmost and
 * the fullscreen checks it asks for. Each test starts from a world whose first check has already
 * run. A notification is then posted, the dispatch queue drained and the written lines taken, so
 * each expectation covers just that one notification. Call counters on the fakes show whether the
 * platform was consulted at all.
 */
#include "helper/apps/workspace_observer.h"
#include "tests/fakes/fake_workspace_events.h"
#include "tests/fullscreen/monitor_world.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

using Kind = platform::WorkspaceEventKind;
using Lines = std::vector<std::string>;

class WorkspaceTest : public ::testing::Test {
 protected:
  WorkspaceTest() {
    observeWorkspace(events,
                     {w.out, w.clock, w.apps, w.frontmost, [this] { w.fullscreen->checkSoon(); }});
    // As at start-up: the first fresh check has run.
    w.fullscreen->check(nullptr, true);
    // Drops the start-up lines, so that the first deliver() returns only what its own event
    // caused.
    w.out.take();
  }

  // Runs the work that is due now, but not delayed calls: the fullscreen follow-up stays pending
  // until a test advances the dispatch clock.
  Lines deliver(Kind kind, std::optional<platform::RunningApplication> app = std::nullopt) {
    events.post(kind, std::move(app));
    w.dispatch.runUntilIdle();
    return w.out.take();
  }

  // Dereferences the lookup unchecked, so the pid must be one that w.applications knows.
  platform::RunningApplication app(pid_t pid) { return *w.applications.runningApplication(pid); }

  MonitorWorld w;
  // Must stay below w: members are built in declaration order, and this one takes w's main queue.
  FakeWorkspaceEvents events{w.dispatch.main()};
};

TEST_F(WorkspaceTest, RegistersTheFourObserversInOrder) {
  EXPECT_EQ(events.registered,
            (std::vector<Kind>{Kind::didLaunchApplication, Kind::didActivateApplication,
                               Kind::didTerminateApplication, Kind::activeSpaceDidChange}));
}

TEST(WorkspaceLines, AppEventAndSpaceChange) {
  // The id ends in one backslash, which the JSON must double; the missing name becomes null and
  // the pid of -1 is written as it is.
  EXPECT_EQ(appEventLine("appLaunched", {"com.example.A\\", std::nullopt, -1}, 1767225600.25),
            R"({"type":"appLaunched","bundleId":"com.example.A\\","pid":-1,"appName":null,)"
            R"("ts":1767225600.25})");
  // A whole number of seconds is written without a fraction: 12, not 12.0.
  EXPECT_EQ(spaceChangedLine(12), R"({"type":"spaceChanged","ts":12})");
}

TEST_F(WorkspaceTest, NotificationsWithoutAnApplicationDoNothing) {
  // The start-up check may already have counted lookups, so the test compares against this
  // baseline, not zero.
  const int lookups = w.applications.frontmostCalls;
  for (Kind kind :
       {Kind::didLaunchApplication, Kind::didActivateApplication, Kind::didTerminateApplication}) {
    EXPECT_EQ(deliver(kind), Lines{});
  }
  EXPECT_EQ(w.applications.frontmostCalls, lookups);
  EXPECT_EQ(w.frontmost.pid(), editorPid);
}

TEST_F(WorkspaceTest, LaunchForgetsTheCachedIdentityOfThePid) {
  (void)w.apps.identity(600);  // no application yet
  w.applications.add(600, "com.example.New", "New");
  const Lines lines = deliver(Kind::didLaunchApplication, app(600));
  EXPECT_EQ(lines, Lines{appEventLine("appLaunched", app(600), w.clock.unixNow())});
  EXPECT_EQ(w.apps.identity(600).bundleId, "com.example.New");
}

TEST_F(WorkspaceTest, ActivationIsJudgedByTheTrackerUntilTheFollowUp) {
  // The browser covers the display; the platform still names the editor as frontmost.
  w.windowSource.setWindows({MonitorWorld::window(browserPid, mainBounds)});
  const Lines lines = deliver(Kind::didActivateApplication, app(browserPid));
  EXPECT_EQ(lines, (Lines{appEventLine("appActivated", app(browserPid), w.clock.unixNow()),
                          w.fullscreenEvent(true, "com.example.Browser", "[1]")}));
  EXPECT_EQ(w.frontmost.pid(), browserPid);

  w.dispatch.advance(w.settings.fullscreenFollowUpDelay);  // fresh: the platform's answer
  EXPECT_EQ(w.frontmost.pid(), editorPid);
  EXPECT_EQ(w.out.take(), Lines{w.fullscreenEvent(false, "com.example.Editor", "[]")});
}

TEST_F(WorkspaceTest, TerminationResyncsOnlyForTheTrackedApplication) {
  (void)w.apps.identity(browserPid);
  const int fronts = w.applications.frontmostCalls;
  Lines lines = deliver(Kind::didTerminateApplication, app(browserPid));
  EXPECT_EQ(lines, Lines{appEventLine("appTerminated", app(browserPid), w.clock.unixNow())});
  EXPECT_FALSE(w.apps.contains(browserPid));
  EXPECT_EQ(w.applications.frontmostCalls, fronts);  // untracked: tracker left alone
  EXPECT_EQ(w.dispatch.pendingDelayedCalls(), 0u);   // and no check asked for

  // Taken while the editor is still the tracked application, and reused for both the event and the
  // expected line.
  const platform::RunningApplication editor = app(editorPid);
  // The platform changes its frontmost application without an activation event, so only the resync
  // on termination can bring the browser into the tracker.
  w.applications.bringToFront(browserPid);
  lines = deliver(Kind::didTerminateApplication, editor);
  EXPECT_EQ(lines, Lines{appEventLine("appTerminated", editor, w.clock.unixNow())});
  EXPECT_EQ(w.frontmost.pid(), browserPid);  // the platform's new frontmost, at once
}

TEST_F(WorkspaceTest, EachSpaceChangeResyncsAndChecks) {
  const int fronts = w.applications.frontmostCalls;
  const int reads = w.windowSource.calls;
  w.clock.advance(0.1);
  const Lines first = deliver(Kind::activeSpaceDidChange);
  w.clock.advance(0.1);
  const Lines second = deliver(Kind::activeSpaceDidChange);
  // The clock has moved on to the second change by now, so the first line's time lies 0.1 s back.
  EXPECT_EQ(first, Lines{spaceChangedLine(w.clock.unixNow() - 0.1)});
  EXPECT_EQ(second, Lines{spaceChangedLine(w.clock.unixNow())});
  // One lookup and one window read per change: two changes 0.1 s apart are not merged into one
  // check.
  EXPECT_EQ(w.applications.frontmostCalls, fronts + 2);
  EXPECT_EQ(w.windowSource.calls, reads + 2);
}

}  // namespace
}  // namespace tovrin::testing
