#include "helper/apps/frontmost_tracker.h"

#include "tests/fakes/fake_applications.h"
#include "tests/support/manual_loop.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

struct PidCase {
  pid_t processIdentifier;
  // Empty when the pid is expected not to be kept.
  std::optional<std::int32_t> stored;
};

class FrontmostPid : public ::testing::TestWithParam<PidCase> {};

TEST_P(FrontmostPid, StoresOnlyPositivePidsButAlwaysTheNames) {
  FakeApplications platform;
  HelperSettings settings;
  ManualClock clock;
  FrontmostTracker tracker(platform, settings, clock);

  tracker.update(
      platform::RunningApplication{"com.example.front", "Front", GetParam().processIdentifier});
  EXPECT_EQ(tracker.pid(), GetParam().stored);
  // The names are expected even in the rows whose pid is rejected, so a bad pid must not discard
  // the rest of the update.
  EXPECT_EQ(tracker.bundleId(), "com.example.front");
  EXPECT_EQ(tracker.name(), "Front");
}

INSTANTIATE_TEST_SUITE_P(Pids, FrontmostPid,
                         ::testing::Values(PidCase{42, 42}, PidCase{1, 1}, PidCase{0, std::nullopt},
                                           PidCase{-1, std::nullopt}),
                         [](const auto& tested) {
                           const pid_t pid = tested.param.processIdentifier;
                           return (pid < 0 ? "Minus" : "Pid") +
                                  std::to_string(pid < 0 ? -pid : pid);
                         });

TEST(FrontmostTracker, UpdateWithoutApplicationClearsEverything) {
  FakeApplications platform;
  HelperSettings settings;
  ManualClock clock;
  FrontmostTracker tracker(platform, settings, clock);

  // Sets all three values first, so that finding them empty afterwards proves they were cleared.
  tracker.update(platform::RunningApplication{"com.example.front", "Front", 42});
  tracker.update(std::nullopt);
  EXPECT_EQ(tracker.pid(), std::nullopt);
  EXPECT_EQ(tracker.bundleId(), std::nullopt);
  EXPECT_EQ(tracker.name(), std::nullopt);
}

TEST(FrontmostTracker, ResyncTakesThePlatformsFrontmost) {
  FakeApplications platform;
  HelperSettings settings;
  ManualClock clock;
  FrontmostTracker tracker(platform, settings, clock);
  platform.add(9, std::nullopt, "Unbundled");
  platform.bringToFront(9);

  tracker.resync();
  EXPECT_EQ(tracker.pid(), 9);
  // A missing bundle id stays missing and does not keep the pid or name from being stored.
  EXPECT_EQ(tracker.bundleId(), std::nullopt);
  EXPECT_EQ(tracker.name(), "Unbundled");
  EXPECT_EQ(platform.frontmostCalls, 1);
}

TEST(FrontmostTracker, ResyncsWhenStaleOnly) {
  FakeApplications platform;
  HelperSettings settings;
  settings.resyncInterval = 5.0;
  ManualClock clock;
  FrontmostTracker tracker(platform, settings, clock);
  platform.add(3, "com.example.a", "A");
  platform.bringToFront(3);

  tracker.resyncIfStale();  // never synchronised: always asks
  EXPECT_EQ(platform.frontmostCalls, 1);
  EXPECT_EQ(tracker.pid(), 3);

  platform.add(4, "com.example.b", "B");
  platform.bringToFront(4);
  // 4.5 s is under the 5 s interval, so the tracker still reports pid 3 although pid 4 is now in
  // front.
  clock.advance(4.5);
  tracker.resyncIfStale();
  EXPECT_EQ(platform.frontmostCalls, 1);
  EXPECT_EQ(tracker.pid(), 3);

  // 4.5 + 0.5 makes 5.0, so data is stale on reaching the interval, not only once past it.
  clock.advance(0.5);  // exactly the interval
  tracker.resyncIfStale();
  EXPECT_EQ(platform.frontmostCalls, 2);
  EXPECT_EQ(tracker.pid(), 4);
}

TEST(FrontmostTracker, AnUpdateCountsAsASynchronisation) {
  FakeApplications platform;
  HelperSettings settings;
  settings.resyncInterval = 0.25;
  ManualClock clock;
  FrontmostTracker tracker(platform, settings, clock);

  tracker.update(platform::RunningApplication{"com.example.event", "Event", 12});
  // Half the interval after the update. No resync has ever run here, so the absent platform call
  // shows that update itself restarted the interval.
  clock.advance(0.125);
  tracker.resyncIfStale();
  EXPECT_EQ(platform.frontmostCalls, 0);
  EXPECT_EQ(tracker.pid(), 12);

  // The two steps of 0.125 add up to the full 0.25, and the resync replaces pid 12 with the
  // platform's answer even though that is empty.
  clock.advance(0.125);
  tracker.resyncIfStale();
  EXPECT_EQ(platform.frontmostCalls, 1);
  EXPECT_EQ(tracker.pid(), std::nullopt);  // the platform has no frontmost application
}

}  // namespace
}  // namespace tovrin::testing
