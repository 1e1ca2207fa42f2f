// The poller on the real Asio queues: the main thread entering the input queue while
// ticks send lines. Run under ThreadSanitizer to catch what the manual loop cannot.

#include "helper/input/input_poller.h"
#include "helper/platform/shared/asio/asio_dispatch.h"
#include "tests/input/line_sink_recorder.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tovrin::testing {
namespace {

using namespace std::chrono_literals;

// Every reading has one more key press, so every tick sends a line. A test may hold
// one tick inside its first query until it is let go.
class BusyInput final : public platform::InputSource {
 public:
  std::uint64_t flagsState() override {
    std::unique_lock guard(mutex_);
    if (holdNext_) {
      holdNext_ = false;
      held_ = true;
      changed_.notify_all();
      changed_.wait_for(guard, 100ms, [this] { return released_; });
    }
    return 0;
  }
  std::uint32_t counterForEventType(std::uint32_t type) override {
    return type == platform::eventType::keyDown ? ++keys_ : 0;
  }
  bool isSecureEventInputEnabled() override { return false; }
  std::optional<Point> pointerLocation() override { return std::nullopt; }
  double secondsSinceLastEventType(std::uint32_t type) override {
    if (type == InputPoller::anyInput) ++idleQueries;
    return 0.0;
  }

  void holdNextTick() {
    std::lock_guard guard(mutex_);
    holdNext_ = true;
    released_ = false;
  }
  bool waitUntilHeld() {
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, 5s, [this] { return held_; });
  }
  void release() {
    std::lock_guard guard(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  std::atomic<int> idleQueries{0};

 private:
  std::atomic<std::uint32_t> keys_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holdNext_ = false;
  bool held_ = false;
  bool released_ = false;
};

class CountingActivity final : public platform::ProcessActivity {
 public:
  platform::ActivityToken begin(std::uint64_t, std::string_view) override { return ++begun; }
  void end(platform::ActivityToken) override { ++ended; }
  std::atomic<std::uint64_t> begun{0};
  std::atomic<std::uint64_t> ended{0};
};

// Serial Asio queues run until the process ends, like the program's own; so does all
// that a poller on them uses.
struct Rig {
  platform::AsioDispatch dispatch;
  BusyInput input;
  CountingActivity activity;
  InputLineRecorder output;
  HelperSettings settings{.inputHz = 120.0};
  InputPoller poller{dispatch, input, activity, output, settings, platform::systemClock()};
};

Rig& makeRig() {
  // Never destroyed, so the rigs stay reachable and leak checkers quiet.
  static auto* rigs = new std::vector<Rig*>;
  rigs->push_back(new Rig);
  return *rigs->back();
}

TEST(InputPollerThreads, TheMainThreadSwitchesCountingWhileTicksSendLines) {
  Rig& rig = makeRig();
  for (int round = 0; round < 30; ++round) {
    rig.poller.setCounting(true);
    rig.poller.setCounting(true);
    std::this_thread::sleep_for(12ms);  // past the first firing at 120 per second
    rig.poller.setCounting(false);
  }
  EXPECT_GT(rig.output.count(), 0u);
  EXPECT_EQ(rig.activity.begun, 30u);
  EXPECT_EQ(rig.activity.ended, 30u);

  const std::size_t sent = rig.output.count();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(rig.output.count(), sent);  // nothing fires after counting is off
}

TEST(InputPollerThreads, StoppingDuringATickWaitsForItsLine) {
  Rig& rig = makeRig();
  rig.poller.setCounting(true);
  rig.input.holdNextTick();
  ASSERT_TRUE(rig.input.waitUntilHeld());
  const std::size_t before = rig.output.count();
  const int idleQueries = rig.input.idleQueries;

  std::thread releaser([&rig] {
    std::this_thread::sleep_for(20ms);
    rig.input.release();
  });
  rig.poller.setCounting(false);  // what quit does first; blocks until the tick is done
  releaser.join();

  EXPECT_EQ(rig.output.count(), before + 1);
  EXPECT_EQ(rig.input.idleQueries, idleQueries + 1);
  EXPECT_EQ(rig.activity.ended, 1u);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(rig.output.count(), before + 1);
}

}  // namespace
}  // namespace tovrin::testing
