// The deterministic stand-in for the dispatch model that the logic tests run on.

#include "tests/support/manual_loop.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

using namespace std::chrono_literals;

// The clock is declared before the dispatch because the dispatch is built on it. The tests read it
// too: it starts at 1000, so an entry at 1000.5 ran half a second in.
struct ManualDispatchTest : ::testing::Test {
  ManualClock clock;
  ManualDispatch dispatch{clock};
  std::vector<std::pair<std::string, double>> log;  // what ran, at which monotonic time

  // The text is copied into the task, while the clock is read when the task runs, not when it is
  // made.
  platform::Task record(std::string what) {
    return [this, what] { log.emplace_back(what, clock.monotonic); };
  }
};

TEST_F(ManualDispatchTest, TimersFireAtTheirDeadlinesOnlyWhenTimeIsAdvanced) {
  auto repeating = dispatch.main().makeTimer(record("repeat"));
  auto once = dispatch.main().makeTimer(record("once"));
  repeating->schedule(0.5, 1.0, 100ms);
  once->schedule(1.2, 0, 0ms);
  EXPECT_TRUE(log.empty());
  // The repeat is due after 0.5, 1.5 and 2.5 s and the single firing after 1.2 s. The clock then
  // goes on to the full 2.6 s although nothing is due there.
  dispatch.advance(2.6);
  using Log = std::vector<std::pair<std::string, double>>;
  EXPECT_EQ(log,
            (Log{{"repeat", 1000.5}, {"once", 1001.2}, {"repeat", 1001.5}, {"repeat", 1002.5}}));
  EXPECT_DOUBLE_EQ(clock.monotonic, 1002.6);
  // The list holds timers in the order they were made and keeps those that have fired for the last
  // time; only the repeating one is still armed.
  ASSERT_EQ(dispatch.timers().size(), 2u);
  EXPECT_EQ(dispatch.timers()[0]->leeway, 100ms);
  EXPECT_EQ(dispatch.timers()[0]->firings, 3);
  EXPECT_FALSE(dispatch.timers()[1]->armed);
  EXPECT_EQ(dispatch.armedTimers().size(), 1u);
}

TEST_F(ManualDispatchTest, CancelReArmAndDropFromInsideAHandler) {
  std::unique_ptr<platform::Timer> timer;
  int firings = 0;
  timer = dispatch.main().makeTimer([&] {
    log.emplace_back("fired", clock.monotonic);
    // The new delay counts from the firing at 1001, which gives 1006. Had the old repeat stayed,
    // 1002 would have come first.
    if (++firings == 1)
      timer->schedule(5.0, 0, 0ms);  // re-arm: replaces the 1 s repeat
    else
      timer.reset();  // drop itself
  });
  timer->schedule(1.0, 1.0, 0ms);
  dispatch.advance(10);
  using Log = std::vector<std::pair<std::string, double>>;
  EXPECT_EQ(log, (Log{{"fired", 1001.0}, {"fired", 1006.0}}));
  EXPECT_EQ(timer, nullptr);

  auto cancelled = dispatch.main().makeTimer(record("cancelled"));
  cancelled->schedule(1.0, 1.0, 0ms);
  cancelled->cancel();
  // Time stands at 1010 here, so the timer would have been due at 1011 and four more times by
  // 1015.
  dispatch.advance(5);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_TRUE(dispatch.timers().back()->cancelled);
}

TEST_F(ManualDispatchTest, EqualDeadlinesRunInTheOrderTheyWereSet) {
  // Made in the opposite order to the one they are scheduled in, so only the moment of scheduling
  // can explain the result. The delayed call takes its place in the same order.
  auto second = dispatch.main().makeTimer(record("timer set second"));
  auto first = dispatch.main().makeTimer(record("timer set first"));
  first->schedule(1.0, 0, 0ms);
  dispatch.main().after(1.0, record("delayed call"));
  second->schedule(1.0, 0, 0ms);
  dispatch.advance(1.0);
  using Log = std::vector<std::pair<std::string, double>>;
  EXPECT_EQ(
      log,
      (Log{{"timer set first", 1001.0}, {"delayed call", 1001.0}, {"timer set second", 1001.0}}));
}

TEST_F(ManualDispatchTest, PostedWorkRunsBeforeTimeMovesAndAfterEachFiring) {
  auto serial =
      dispatch.makeSerialQueue("tovrin-helper.input", platform::QualityOfService::userInteractive);
  dispatch.main().async(record("posted"));
  auto timer = serial->makeTimer([&] {
    log.emplace_back("tick", clock.monotonic);
    dispatch.main().async(record("posted by tick"));
  });
  timer->schedule(0.25, 0, 0ms);
  // Runs at once, ahead of the earlier post to the main queue, which waits for advance.
  serial->sync(record("sync runs in place"));
  // Work already posted runs first, at 1000. After the tick, what it posted runs before the clock
  // moves on, so both carry 1000.25 and not 1000.5.
  dispatch.advance(0.5);
  using Log = std::vector<std::pair<std::string, double>>;
  EXPECT_EQ(log, (Log{{"sync runs in place", 1000.0},
                      {"posted", 1000.0},
                      {"tick", 1000.25},
                      {"posted by tick", 1000.25}}));
  EXPECT_EQ(dispatch.timers()[0]->queue, "tovrin-helper.input");
  // Only the queue that was made by label is listed; the main queue is not.
  EXPECT_EQ(dispatch.queueLabels(), std::vector<std::string>{"tovrin-helper.input"});
}

}  // namespace
}  // namespace tovrin::testing
