/*
 * Checks when the display cache goes back to its source: once the resync interval is over, on
 * refresh, after invalidate and after a reconfiguration notice. The fixture joins the cache to a
 * scripted source, a clock that the tests advance by hand and a queue that holds posted work until
 * runAll. The source's countCalls tells a cached answer from a fresh reading, so its expected
 * values build up through a test and depend on the order of the calls.
 */
#include "helper/windows/display_cache.h"

#include "tests/fakes/fake_display_source.h"
#include "tests/support/manual_loop.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tovrin::testing {
namespace {

// A main queue that other threads may post to; the test runs what was posted.
class PostedTasks final : public platform::Queue {
 public:
  void async(platform::Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  void sync(platform::Task task) override { task(); }
  // The delay is dropped: the task waits for runAll like one posted with async.
  void after(double, platform::Task task) override { async(std::move(task)); }
  std::unique_ptr<platform::Timer> makeTimer(platform::Task) override {
    ADD_FAILURE() << "the display cache needs no timer";
    return nullptr;
  }

  std::size_t pending() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  void runAll() {
    std::vector<platform::Task> tasks;
    {
      // The tasks are taken out under the lock and run without it. One that posts again would
      // otherwise deadlock on mutex_; its new task waits for the next runAll.
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex mutex_;
  std::vector<platform::Task> tasks_;
};

struct DisplayCacheTest : ::testing::Test {
  DisplayCacheTest() { source.addDisplay(1, {0, 0, 1512, 982}, 32); }
  FakeDisplaySource source;
  HelperSettings settings;  // resyncInterval 5 s
  ManualClock clock;
  PostedTasks mainQueue;
  // Must stay the last member, as it is built from the ones above and members are constructed in
  // order of declaration.
  DisplayCache cache{source, settings, clock, mainQueue};
};

TEST_F(DisplayCacheTest, ReadsOncePerResyncInterval) {
  EXPECT_EQ(cache.displays(), (std::vector<DisplayEntry>{{1, {0, 0, 1512, 982}, 32}}));
  EXPECT_EQ(source.countCalls, 1);

  source.addDisplay(2, {1512, 0, 1920, 1080});
  clock.advance(1);
  EXPECT_EQ(cache.displays().size(), 1u);
  EXPECT_EQ(source.countCalls, 1);

  // An age equal to the interval already counts as expired.
  clock.advance(4);  // 5 s after the reading
  EXPECT_EQ(cache.displays().size(), 2u);
  EXPECT_EQ(source.countCalls, 2);
}

TEST_F(DisplayCacheTest, RefreshAlwaysReadsAndRenewsTheCache) {
  cache.refresh();
  clock.advance(1);
  cache.refresh();
  EXPECT_EQ(source.countCalls, 2);

  clock.advance(4.5);  // 5.5 s after the first reading, 4.5 s after the second
  cache.displays();
  EXPECT_EQ(source.countCalls, 2);
}

TEST_F(DisplayCacheTest, InvalidateMakesTheNextReadFresh) {
  cache.displays();
  cache.invalidate();
  EXPECT_EQ(source.countCalls, 1);  // marking stale reads nothing
  cache.displays();
  cache.displays();
  EXPECT_EQ(source.countCalls, 2);
}

TEST_F(DisplayCacheTest, AFailedReadingIsCachedLikeAnyOther) {
  source.countError = 1001;
  EXPECT_TRUE(cache.displays().empty());
  source.countError = 0;
  // The source works again, yet the empty result of the failed reading is served until the
  // interval is over.
  clock.advance(1);
  EXPECT_TRUE(cache.displays().empty());
  EXPECT_EQ(source.countCalls, 1);
}

TEST_F(DisplayCacheTest, ReconfigurationFromAnotherThreadInvalidatesOnTheMainQueue) {
  cache.displays();
  cache.observeReconfiguration();
  ASSERT_TRUE(source.observed());
  EXPECT_EQ(source.registrations, 1);

  std::thread platformThread([this] {
    source.fireReconfiguration();
    source.fireReconfiguration();
  });
  platformThread.join();
  // The two notices are posted as two tasks, not merged into one.
  EXPECT_EQ(mainQueue.pending(), 2u);

  // Until the main queue runs the invalidation, the reading stands.
  clock.advance(1);
  cache.displays();
  EXPECT_EQ(source.countCalls, 1);

  // Both tasks only mark the cache stale, so the two reads that follow cost one reading and the
  // count goes from 1 to 2.
  mainQueue.runAll();
  cache.displays();
  cache.displays();
  EXPECT_EQ(source.countCalls, 2);
}

}  // namespace
}  // namespace tovrin::testing
