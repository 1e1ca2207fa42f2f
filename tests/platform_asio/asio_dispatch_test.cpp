// The Asio backend of the dispatch model, on real time: first firings, repeats,
// re-arming and cancelling, delayed and synchronous calls, the queues and the parent
// watch. Each test runs the main loop on a thread of its own and waits on results.

#include "helper/platform/shared/asio/asio_dispatch.h"
#include "helper/platform/shared/asio/barrier_turn.h"
#include "helper/platform/shared/linux/pidfd_exit_watch.h"
#include "helper/protocol/await_queued_work.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <asio/post.hpp>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace tovrin::platform {
namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

double secondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// One dispatch per process: its main loop runs on a thread the tests share.
class AsioDispatchTest : public ::testing::Test {
 protected:
  // The loop thread is detached and the dispatch is not deleted, so both last until the process
  // ends. Handlers could thus outlive a test, which is why the tests drop their timers on the
  // queue that runs them before the locals those handlers refer to go away.
  static void SetUpTestSuite() {
    dispatch = new AsioDispatch();
    std::thread([] { dispatch->runMain(); }).detach();
  }
  // Runs the task on the main queue and waits for it.
  static void onMain(Task task) { dispatch->main().sync(std::move(task)); }

  static AsioDispatch* dispatch;
};
AsioDispatch* AsioDispatchTest::dispatch = nullptr;

TEST_F(AsioDispatchTest, AOneShotTimerFiresOnceAtItsFirstDelay) {
  std::promise<double> fired;
  // Counted on the main thread and read on the test's thread, hence atomic.
  std::atomic<int> firings{0};
  std::unique_ptr<Timer> timer;
  // The clock is read before the timer is armed, so the measured time can only be longer than the
  // real delay and the lower bound of 0.05 holds however slow the machine is.
  auto start = Steady::now();
  onMain([&] {
    timer = dispatch->main().makeTimer([&] {
      // A promise may be set only once. The guard lets a wrong second firing show up in the count
      // below instead of as an exception on the loop thread.
      if (firings++ == 0) fired.set_value(secondsSince(start));
    });
    timer->schedule(0.05, 0, 10ms);
  });
  double at = fired.get_future().get();
  EXPECT_GE(at, 0.05);
  EXPECT_LT(at, 1.0);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(firings, 1);
  // The reset runs on the main queue, so it cannot overlap a firing, and none can follow once this
  // call returns.
  onMain([&] { timer.reset(); });
}

TEST_F(AsioDispatchTest, ARepeatingTimerKeepsItsIntervalUntilCancelled) {
  // Needs no lock: the handler and the checks below both touch it on the main queue only.
  std::vector<double> times;
  std::promise<void> fifth;
  std::unique_ptr<Timer> timer;
  auto start = Steady::now();
  onMain([&] {
    timer = dispatch->main().makeTimer([&] {
      times.push_back(secondsSince(start));
      if (times.size() == 5) {
        // Cancelled from inside the handler and before the test is woken, so a sixth firing could
        // only come from a cancel that did not work.
        timer->cancel();
        fifth.set_value();
      }
    });
    // The first delay and the interval are separate: firings are due at 0.01, 0.03, 0.05, 0.07 and
    // 0.09 s.
    timer->schedule(0.01, 0.02, 1ms);
  });
  fifth.get_future().wait();
  std::this_thread::sleep_for(100ms);
  onMain([&] {
    ASSERT_EQ(times.size(), 5u);  // nothing after cancel
    EXPECT_GE(times[0], 0.01);
    // Deadlines follow the schedule, not the handler: the fifth is due at 0.09 s.
    EXPECT_GE(times[4], 0.09);
    EXPECT_LT(times[4], 1.0);
    timer.reset();
  });
}

TEST_F(AsioDispatchTest, ATimerReArmedFromItsOwnHandlerTakesTheNewSchedule) {
  std::vector<double> times;
  std::promise<void> done;
  std::unique_ptr<Timer> timer;
  auto start = Steady::now();
  onMain([&] {
    timer = dispatch->main().makeTimer([&] {
      // The time is noted before the new schedule is set, so the gap to the second firing cannot
      // measure less than the 0.1 s asked for.
      times.push_back(secondsSince(start));
      if (times.size() == 1) {
        timer->schedule(0.1, 0, 1ms);  // replaces the 10 ms repeat with one firing
      } else {
        done.set_value();
      }
    });
    timer->schedule(0.01, 0.01, 1ms);
  });
  done.get_future().wait();
  // Ten times the old interval. Had the 10 ms repeat survived the re-arming, further entries would
  // appear in this pause.
  std::this_thread::sleep_for(100ms);
  onMain([&] {
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], 0.1);
    timer.reset();
  });
}

TEST_F(AsioDispatchTest, CancelledOrDroppedTimersNeverFire) {
  std::atomic<int> firings{0};
  std::unique_ptr<Timer> cancelled, dropped, rescheduled;
  // Everything is set up in one task on the main queue. Its timers cannot fire until that task
  // ends, so there is no race between schedule and the cancel or reset that follows.
  onMain([&] {
    cancelled = dispatch->main().makeTimer([&] { ++firings; });
    cancelled->schedule(0.02, 0.02, 1ms);
    cancelled->cancel();
    dropped = dispatch->main().makeTimer([&] { ++firings; });
    dropped->schedule(0.02, 0, 1ms);
    dropped.reset();
    // Not-a-number and negative delays mean "now"; an endless interval stays defined.
    rescheduled = dispatch->main().makeTimer([&] { firings += 100; });
    rescheduled->schedule(std::nan(""), std::numeric_limits<double>::infinity(), 1ms);
  });
  std::this_thread::sleep_for(150ms);
  // The weights tell the timers apart: 100 means that the rescheduled one fired once, and any
  // firing of the other two would add 1.
  EXPECT_EQ(firings, 100);
  onMain([&] {
    cancelled.reset();
    rescheduled.reset();
  });
}

TEST_F(AsioDispatchTest, DelayedCallsRunInDeadlineOrderOnTheirQueue) {
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> done;
  std::thread::id mainThread;
  onMain([&] { mainThread = std::this_thread::get_id(); });
  std::atomic<bool> onMainThread{true};
  // The returned task keeps its own copy of value, since the parameter is gone by the time the
  // task runs. The rest is held by reference and lives until the test has seen all three calls.
  auto record = [&](int value) {
    return [&, value] {
      if (std::this_thread::get_id() != mainThread) onMainThread = false;
      bool last = false;
      {
        std::lock_guard guard(mutex);
        order.push_back(value);
        last = order.size() == 3;
      }
      if (last) done.set_value();  // after the lock: the test may end at once
    };
  };
  // Set from the test's thread, and not in the order of their deadlines, so running them in the
  // order of the calls would give 3, 1, 2.
  dispatch->main().after(0.06, record(3));
  dispatch->main().after(0.02, record(1));
  dispatch->main().after(0.04, record(2));
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(onMainThread);
}

// Backends skip the barrier that orders work after a host command only in timer work.
TEST_F(AsioDispatchTest, TimerFiringsAndDelayedCallsAreTimerWorkAndNothingElseIs) {
  std::promise<bool> inTimer, inDelayed, inSerialTimer;
  std::atomic<bool> inPosted{true}, inSync{true};
  std::unique_ptr<Timer> timer;
  std::unique_ptr<Queue> serial =
      dispatch->makeSerialQueue("tovrin-helper.test", QualityOfService::utility);
  std::unique_ptr<Timer> serialTimer;
  onMain([&] {
    timer = dispatch->main().makeTimer([&] { inTimer.set_value(runningTimerWork()); });
    timer->schedule(0.01, 0, 1ms);
    dispatch->main().after(0.01, [&] { inDelayed.set_value(runningTimerWork()); });
  });
  serial->sync([&] {
    serialTimer = serial->makeTimer([&] { inSerialTimer.set_value(runningTimerWork()); });
    serialTimer->schedule(0.01, 0, 1ms);
  });
  EXPECT_TRUE(inTimer.get_future().get());
  EXPECT_TRUE(inDelayed.get_future().get());
  EXPECT_TRUE(inSerialTimer.get_future().get());
  std::promise<void> posted;
  dispatch->main().async([&] {
    inPosted = runningTimerWork();
    posted.set_value();
  });
  posted.get_future().wait();
  onMain([&] { inSync = runningTimerWork(); });
  EXPECT_FALSE(inPosted);
  EXPECT_FALSE(inSync);
  onMain([&] { timer.reset(); });
  serial->sync([&] { serialTimer.reset(); });
}

// Leeway lets a firing come late, never early.
TEST_F(AsioDispatchTest, ABarrierServesTheWorkThatTookItAndNoWorkThatStartsLater) {
  BarrierTurn turn(dispatch->mainContext());
  bool inTheSameWork = false;
  std::promise<bool> queuedMeanwhile, postedAfter;
  onMain([&] {
    turn.take();
    inTheSameWork = turn.taken();
    // A command line the host sent after reading an answer, queued while this work
    // still runs; then work this one leaves for later.
    std::thread([&] {
      // The thread is joined inside the running task, so this call is certain to be queued while
      // the work that took the turn is still going on.
      dispatch->main().async([&] { queuedMeanwhile.set_value(turn.taken()); });
    }).join();
    // Posted straight to the context from the main thread itself, past the queue, so the turn must
    // also end for work that did not come through async.
    asio::post(dispatch->mainContext(), [&] { postedAfter.set_value(turn.taken()); });
  });
  EXPECT_TRUE(inTheSameWork);
  EXPECT_FALSE(queuedMeanwhile.get_future().get());
  EXPECT_FALSE(postedAfter.get_future().get());
  // Two separate synchronous calls are two pieces of work, even with nothing between them: the
  // turn taken in the first must be over in the second.
  bool synchronousWork = true;
  onMain([&] { turn.take(); });
  onMain([&] { synchronousWork = turn.taken(); });
  EXPECT_FALSE(synchronousWork);
}

TEST_F(AsioDispatchTest, ARepeatingTimerWithLeewayNeverFiresEarly) {
  std::mutex mutex;
  std::vector<double> firings;
  std::promise<void> done;
  std::unique_ptr<Timer> timer;
  const auto start = Steady::now();
  onMain([&] {
    timer = dispatch->main().makeTimer([&] {
      std::lock_guard guard(mutex);
      firings.push_back(secondsSince(start));
      // Compared with exactly 10, so that firings after the tenth, which can come until the reset
      // below, do not set the promise again.
      if (firings.size() == 10) done.set_value();
    });
    timer->schedule(0.02, 0.02, 8ms);
  });
  done.get_future().wait();
  onMain([&] { timer.reset(); });
  std::lock_guard guard(mutex);
  for (std::size_t i = 0; i < firings.size(); ++i) {
    // Firing i is due at 0.02 × (i + 1) s from its schedule, the tenth at 0.2 s. Leeway on one
    // firing must not pull a later one forward.
    EXPECT_GE(firings[i], 0.02 * static_cast<double>(i + 1)) << i;
  }
  EXPECT_LT(firings.back(), 0.2 + 0.1);
}

// Work from other threads and from the loop itself keeps its submission order, and a
// loop asleep between bursts is woken by each: nothing waits for later work to arrive.
TEST_F(AsioDispatchTest, TheMainQueueRunsWorkInSubmissionOrderWhicheverThreadSubmits) {
  std::vector<std::string> order;  // touched only on the main thread
  onMain([&] {
    dispatch->main().async([&] { order.push_back("loop 1"); });
    std::thread([&] { dispatch->main().async([&] { order.push_back("other"); }); }).join();
    dispatch->main().async([&] { order.push_back("loop 2"); });
  });
  onMain([] {});
  EXPECT_EQ(order, (std::vector<std::string>{"loop 1", "other", "loop 2"}));

  constexpr int threads = 4, posts = 3000;
  std::vector<std::vector<int>> seen(threads);  // touched only on the main thread
  std::atomic<int> ran{0};
  std::promise<void> all;
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < posts; ++i) {
        // Pauses now and then let the loop fall asleep before the next post.
        if (i % 500 == 0) std::this_thread::sleep_for(2ms);
        dispatch->main().async([&, t, i] {
          seen[t].push_back(i);
          if (++ran == threads * posts) all.set_value();
        });
      }
    });
  }
  for (std::thread& poster : posters) poster.join();
  ASSERT_EQ(all.get_future().wait_for(10s), std::future_status::ready) << ran << " ran";
  for (int t = 0; t < threads; ++t) {
    EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
    EXPECT_EQ(seen[t].size(), static_cast<std::size_t>(posts));
  }
}

TEST_F(AsioDispatchTest, ASerialQueueRunsInOrderOneAtATimeAndSyncWaitsForItsTurn) {
  auto queue = dispatch->makeSerialQueue("tovrin-helper.test", QualityOfService::utility);
  std::vector<int> order;  // touched only on the queue
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 100; ++i) {
    queue->async([&, i] {
      // The count is above zero only while a task is inside, so finding it so on entry means that
      // two ran at once.
      if (running++ != 0) overlapped = true;
      order.push_back(i);
      --running;
    });
  }
  bool ranAfterTheRest = false;
  // Sync takes its place behind the 100 queued tasks. Its return also makes it valid to read order
  // from this thread afterwards.
  queue->sync([&] { ranAfterTheRest = order.size() == 100; });
  EXPECT_TRUE(ranAfterTheRest);
  EXPECT_FALSE(overlapped);
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);

  // Linux limits a thread name to 15 characters and the closing zero. The label
  // "tovrin-helper.test" has 18 and would not fit, so the thread carries a shorter form.
  char name[16] = {};
  queue->sync([&] { pthread_getname_np(pthread_self(), name, sizeof name); });
  EXPECT_STREQ(name, "tovrin-test");
}

TEST_F(AsioDispatchTest, ASerialQueueHasItsOwnTimers) {
  auto queue = dispatch->makeSerialQueue("tovrin-helper.timers", QualityOfService::userInteractive);
  std::promise<void> fired;
  std::unique_ptr<Timer> timer;
  queue->sync([&] {
    timer = queue->makeTimer([&] { fired.set_value(); });
    timer->schedule(0.01, 0, 1ms);
  });
  // A bounded wait turns a timer that does not fire into a failed check instead of a test that
  // hangs.
  EXPECT_EQ(fired.get_future().wait_for(2s), std::future_status::ready);
  queue->sync([&] { timer.reset(); });
}

TEST_F(AsioDispatchTest, AConcurrentQueueRunsWorkOffTheCallingThreadAtTheSameTime) {
  auto queue =
      dispatch->makeConcurrentQueue("tovrin-helper.permissions", QualityOfService::utility);
  // Only ever counted up, so once both tasks are in, each of them sees 2 no matter which leaves
  // first. On a queue that ran one task at a time the first would give up after 2 s and met would
  // stay false.
  std::atomic<int> inside{0};
  std::promise<void> both;
  std::atomic<bool> met{false};
  std::atomic<int> done{0};
  for (int i = 0; i < 2; ++i) {
    queue->async([&] {
      ++inside;
      // Each waits for the other: only concurrent work gets through.
      auto until = Steady::now() + 2s;
      while (inside < 2 && Steady::now() < until) std::this_thread::yield();
      if (inside == 2) met = true;
      if (++done == 2) both.set_value();
    });
  }
  both.get_future().wait();
  EXPECT_TRUE(met);
}

TEST_F(AsioDispatchTest, AwaitingQueuedWorkWaitsForItButNotPastTheDeadline) {
  auto queue = dispatch->makeSerialQueue("tovrin-helper.app-icon", QualityOfService::utility);
  // With nothing queued, waiting succeeds too.
  EXPECT_TRUE(awaitQueuedWork(*queue, 2.0));

  std::atomic<bool> finished{false};
  queue->async([&] {
    std::this_thread::sleep_for(100ms);
    finished = true;
  });
  EXPECT_TRUE(awaitQueuedWork(*queue, 2.0));
  EXPECT_TRUE(finished);

  std::promise<void> release;
  auto released = release.get_future().share();
  // The task holds its own copy of the shared future and blocks the queue until the test releases
  // it, so the wait below has to run into its deadline.
  queue->async([released] { released.wait(); });
  auto start = Steady::now();
  EXPECT_FALSE(awaitQueuedWork(*queue, 0.2));
  double waited = secondsSince(start);
  EXPECT_GE(waited, 0.2);
  EXPECT_LT(waited, 1.5);
  release.set_value();  // the signal still comes, to a semaphore nobody waits on
  // A wait that was given up does not harm the queue: once the blocking task is released, later
  // work gets its turn.
  EXPECT_TRUE(awaitQueuedWork(*queue, 2.0));
}

TEST_F(AsioDispatchTest, TheParentWatchRunsOnTheMainQueueOnceTheProcessHasExited) {
  pid_t child = fork();
  if (child == 0) {
    // The child only sleeps until it is killed. Should pause return, _exit ends it without running
    // the exit handlers and buffered output it inherited from the test program.
    pause();
    _exit(0);
  }
  PidfdExitWatch watch(dispatch->main());
  std::promise<std::thread::id> exited;
  std::promise<std::thread::id> meanwhile;
  bool armed = false;
  onMain([&] {
    // Of the two tasks, the first is to run on the main queue and the second on some other thread.
    // Each reports its thread so that the test can tell.
    armed = watch.watch(
        child, [&] { exited.set_value(std::this_thread::get_id()); },
        [&] { meanwhile.set_value(std::this_thread::get_id()); });
  });
  ASSERT_TRUE(armed);
  auto future = exited.get_future();
  auto elsewhere = meanwhile.get_future();
  // While the child lives, neither task may run. Without this check a watch that fires at once
  // would pass.
  EXPECT_EQ(future.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(elsewhere.wait_for(0ms), std::future_status::timeout);
  kill(child, SIGKILL);
  ASSERT_EQ(future.wait_for(2s), std::future_status::ready);
  ASSERT_EQ(elsewhere.wait_for(2s), std::future_status::ready);
  std::thread::id mainThread;
  onMain([&] { mainThread = std::this_thread::get_id(); });
  EXPECT_EQ(future.get(), mainThread);
  EXPECT_NE(elsewhere.get(), mainThread);
  // The killed child stays as a zombie until it is reaped here. Only then does its pid stand for
  // no process, which is what the last watch needs in order to be refused.
  waitpid(child, nullptr, 0);
  const Task nothing = [] {};
  EXPECT_FALSE(watch.watch(child, nothing, nothing));  // gone: nothing to watch
}

}  // namespace
}  // namespace tovrin::platform
