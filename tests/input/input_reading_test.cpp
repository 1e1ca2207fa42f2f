#include "helper/input/input_reading.h"

#include "tests/fakes/fake_input_source.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace tovrin::testing {
namespace {

namespace mask = platform::eventFlagMask;

TEST(CountDelta, CreditsPlausibleDifferencesOnly) {
  struct Case {
    std::uint32_t now, before, expected;
  } cases[] = {
      {5, 4294967294u, 7},                // wrapped
      {0, 4294967295u, 1},                // wrapped exactly at the boundary
      {9, 9, 0},                          // unchanged
      {16777216, 0, 16777216},            // the largest plausible jump
      {16777217, 0, 0},                   // one more is implausible
      {16777215, 4294967295u, 16777216},  // the largest jump across the wrap
      {16777216, 4294967295u, 0},
      {0, 5, 0},            // went backwards
      {4294967295u, 0, 0},  // reset the other way
  };
  for (const Case& c : cases) {
    EXPECT_EQ(countDelta(c.now, c.before), c.expected) << c.now << " - " << c.before;
  }
}

TEST(ReadInput, TestsOnlyTheFourModifierMasks) {
  struct Case {
    std::uint64_t flags;
    bool alt, cmd, shift, ctrl, altCmd;
  } cases[] = {
      {mask::alternate | mask::command, true, true, false, false, true},
      {mask::alternate, true, false, false, false, false},
      {mask::command, false, true, false, false, false},
      {mask::shift, false, false, true, false, false},
      {mask::control, false, false, false, true, false},
      {mask::alphaShift, false, false, false, false, false},  // caps lock alone
      // Every other bit set: caps lock, numeric pad, function key, device bits.
      {~(mask::alternate | mask::command | mask::shift | mask::control), false, false, false, false,
       false},
  };
  for (const Case& c : cases) {
    FakeInputSource source;
    source.flags = c.flags;
    InputReading reading = readInput(source);
    EXPECT_EQ(reading.alt, c.alt) << std::hex << c.flags;
    EXPECT_EQ(reading.cmd, c.cmd) << std::hex << c.flags;
    EXPECT_EQ(reading.shift, c.shift) << std::hex << c.flags;
    EXPECT_EQ(reading.ctrl, c.ctrl) << std::hex << c.flags;
    EXPECT_EQ(reading.altCmd(), c.altCmd) << std::hex << c.flags;
  }
}

TEST(ReadInput, ReadsFlagsFirstThenTheFiveCountersInOrder) {
  FakeInputSource source;
  source.flags = mask::shift;
  source.setCounters(11, 22, 33, 44, 55);
  InputReading reading = readInput(source);
  EXPECT_EQ(reading, (InputReading{11, 22, 33, 44, 55, false, false, true, false}));
  EXPECT_EQ(source.log, (std::vector<std::string>{"flags", "counter 10", "counter 1", "counter 3",
                                                  "counter 25", "counter 22"}));
}

TEST(InputReading, EqualityComparesAllNineFields) {
  EXPECT_EQ(InputReading{}, (InputReading{0, 0, 0, 0, 0, false, false, false, false}));
  InputReading withCtrl{1, 2, 3, 4, 5, false, false, false, true};
  InputReading withoutCtrl{1, 2, 3, 4, 5, false, false, false, false};
  EXPECT_NE(withCtrl, withoutCtrl);
  EXPECT_NE((InputReading{0, 0, 0, 0, 1}), InputReading{});
}

TEST(InputQueries, PassThePlatformAnswersUnchanged) {
  FakeInputSource source;
  EXPECT_EQ(pointerLocation(source), std::nullopt);  // the platform could not make an event
  source.pointer = Point{-3.5, 1e6};
  EXPECT_EQ(pointerLocation(source), (Point{-3.5, 1e6}));

  source.secure = true;
  EXPECT_TRUE(secureInputOn(source));

  source.seconds[platform::eventType::keyDown] = -1.0;
  source.seconds[platform::eventType::leftMouseDown] = std::nan("");
  EXPECT_EQ(secondsSinceLast(source, platform::eventType::keyDown), -1.0);
  EXPECT_TRUE(std::isnan(secondsSinceLast(source, platform::eventType::leftMouseDown)));
  EXPECT_EQ(source.takeLog().back(), "since 1");
}

}  // namespace
}  // namespace tovrin::testing
