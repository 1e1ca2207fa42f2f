#include "helper/input/input_poller.h"

#include "tests/fakes/fake_input_source.h"
#include "tests/fakes/fake_process_activity.h"
#include "tests/input/line_sink_recorder.h"
#include "tests/support/manual_loop.h"

#include <gtest/gtest.h>
#include <cmath>
#include <nlohmann/json.hpp>

namespace tovrin::testing {
namespace {

using std::chrono::microseconds;
constexpr std::uint32_t anyInput = InputPoller::anyInput;

class InputPollerTest : public ::testing::Test {
 protected:
  InputPollerTest() { input.seconds[anyInput] = 0.5; }  // an active user unless a test says so

  InputPoller& poller() {
    if (!poller_) {
      poller_ = std::make_unique<InputPoller>(dispatch, input, activity, output, settings, clock);
    }
    return *poller_;
  }
  // The poller's one live timer; fails the test when there is not exactly one.
  TimerRecord& timer() {
    auto armed = dispatch.armedTimers();
    EXPECT_EQ(armed.size(), 1u);
    return *armed.at(0);
  }
  // Fires the timer once at its current rate.
  void tick() { dispatch.advance(timer().interval); }
  std::uint32_t keysIn(const std::string& line) {
    return nlohmann::json::parse(line)["keys"].get<std::uint32_t>();
  }

  ManualClock clock;
  ManualDispatch dispatch{clock};
  FakeInputSource input;
  FakeProcessActivity activity;
  InputLineRecorder output;
  HelperSettings settings;

 private:
  std::unique_ptr<InputPoller> poller_;
};

TEST_F(InputPollerTest, StartPrimesTheBaselineBeginsTheActivityAndArmsTheTimer) {
  input.type(5);  // typed before counting: never reported
  poller().setCounting(true);

  EXPECT_EQ(dispatch.queueLabels(), std::vector<std::string>{"tovrin-helper.input"});
  ASSERT_EQ(activity.begun.size(), 1u);
  EXPECT_EQ(activity.begun[0].options, 0x00EFFFFFu);
  EXPECT_EQ(activity.begun[0].reason, "Tovrin counts input");
  EXPECT_EQ(timer().queue, "tovrin-helper.input");
  EXPECT_DOUBLE_EQ(timer().interval, 1.0 / 30);
  EXPECT_EQ(timer().leeway, microseconds(1666));
  // Priming reads the counters and asks nothing else.
  EXPECT_EQ(input.takeLog(), (std::vector<std::string>{"flags", "counter 10", "counter 1",
                                                       "counter 3", "counter 25", "counter 22"}));

  tick();
  EXPECT_TRUE(output.take().empty());
  input.type(2);
  tick();
  auto lines = output.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(keysIn(lines[0]), 2u);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["ts"], clock.unix);
}

TEST_F(InputPollerTest, AnIdleTickReadsOnceAndAsksOnlyForTheIdleTime) {
  poller().setCounting(true);
  input.takeLog();
  tick();
  EXPECT_EQ(input.takeLog(),
            (std::vector<std::string>{"flags", "counter 10", "counter 1", "counter 3", "counter 25",
                                      "counter 22", "since 4294967295"}));
}

TEST_F(InputPollerTest, SwitchingOnTwiceChangesNothing) {
  poller().setCounting(true);
  input.type(3);
  input.takeLog();
  poller().setCounting(true);  // no reset: the three keys are still to be reported
  EXPECT_TRUE(input.log.empty());
  EXPECT_EQ(activity.begun.size(), 1u);
  EXPECT_EQ(dispatch.timers().size(), 1u);
  EXPECT_EQ(timer().schedules, 1);

  tick();
  auto lines = output.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(keysIn(lines[0]), 3u);
}

TEST_F(InputPollerTest, SwitchingOffWhileOffDoesNothing) {
  poller().setCounting(false);
  dispatch.advance(5.0);
  EXPECT_TRUE(dispatch.timers().empty());
  EXPECT_TRUE(activity.begun.empty());
  EXPECT_TRUE(activity.ended.empty());
  EXPECT_TRUE(input.log.empty());
  EXPECT_EQ(output.count(), 0u);
}

TEST_F(InputPollerTest, KeysTypedWhileOffAreNeverReported) {
  poller().setCounting(true);
  input.type(1);
  tick();
  EXPECT_EQ(output.take().size(), 1u);

  poller().setCounting(false);
  EXPECT_TRUE(dispatch.timers().at(0)->cancelled);
  EXPECT_TRUE(activity.live.empty());
  input.type(5);
  dispatch.advance(1.0);
  EXPECT_TRUE(output.take().empty());

  poller().setCounting(true);
  EXPECT_EQ(activity.begun.size(), 2u);
  tick();
  EXPECT_TRUE(output.take().empty());  // the five keys typed while off
  input.type(2);
  tick();
  auto lines = output.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(keysIn(lines[0]), 2u);
}

TEST_F(InputPollerTest, SlowsDownWhenIdleAndSpeedsUpOnInput) {
  poller().setCounting(true);
  input.seconds[anyInput] = 1.999;
  tick();
  EXPECT_EQ(timer().schedules, 1);

  input.seconds[anyInput] = 2.0;  // exactly inputIdleAfter: idle
  tick();
  EXPECT_EQ(timer().schedules, 2);
  EXPECT_DOUBLE_EQ(timer().interval, 0.1);
  EXPECT_EQ(timer().leeway, microseconds(5000));

  tick();  // still idle: left alone
  EXPECT_EQ(timer().schedules, 2);

  // The tick that sees input comes at the idle rate and still sends its line.
  const int firings = timer().firings;
  input.type(1);
  input.seconds[anyInput] = 0.01;
  dispatch.advance(1.0 / 30);
  EXPECT_EQ(timer().firings, firings);
  dispatch.advance(0.07);
  EXPECT_EQ(timer().firings, firings + 1);
  EXPECT_EQ(output.take().size(), 1u);
  EXPECT_EQ(timer().schedules, 3);
  EXPECT_DOUBLE_EQ(timer().interval, 1.0 / 30);
  EXPECT_EQ(timer().leeway, microseconds(1666));
}

TEST_F(InputPollerTest, ANaNIdleTimeCountsAsActive) {
  input.seconds[anyInput] = std::numeric_limits<double>::infinity();
  poller().setCounting(true);
  tick();
  EXPECT_DOUBLE_EQ(timer().interval, 0.1);

  input.seconds[anyInput] = std::nan("");
  tick();
  EXPECT_DOUBLE_EQ(timer().interval, 1.0 / 30);
  tick();
  EXPECT_EQ(timer().schedules, 3);
}

TEST_F(InputPollerTest, LeewayIsFivePercentOfThePeriod) {
  struct Case {
    double hz;
    microseconds leeway;
  } cases[] = {{30, microseconds(1666)},
               {10, microseconds(5000)},
               {120, microseconds(416)},
               {1, microseconds(50000)}};
  for (const Case& c : cases) {
    settings.inputHz = c.hz;
    InputPoller own(dispatch, input, activity, output, settings, clock);
    own.setCounting(true);
    const TimerRecord& record = *dispatch.timers().back();
    EXPECT_DOUBLE_EQ(record.interval, 1.0 / c.hz) << c.hz;
    EXPECT_EQ(record.leeway, c.leeway) << c.hz;
    own.setCounting(false);
  }
}

// What quit does first: counting off on the input queue before the process ends.
TEST_F(InputPollerTest, StoppingForQuitEndsTheActivityAndCancelsTheTimer) {
  poller().setCounting(true);
  input.type(4);
  poller().setCounting(false);
  EXPECT_TRUE(dispatch.armedTimers().empty());
  EXPECT_TRUE(dispatch.timers().at(0)->cancelled);
  EXPECT_EQ(activity.ended, std::vector<platform::ActivityToken>{101});
  EXPECT_TRUE(activity.live.empty());
  input.takeLog();
  dispatch.advance(2.0);
  EXPECT_TRUE(input.log.empty());
  EXPECT_EQ(output.count(), 0u);
}

}  // namespace
}  // namespace tovrin::testing
