// Input counting through the real helper on the test desktop, with input made up
// through XTEST.

#include "tests/x11input/desktop_session.h"
#include "tests/x11input/synthetic_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

struct Totals {
  std::uint64_t keys = 0, left = 0, right = 0, other = 0, scrolls = 0;
  bool operator==(const Totals&) const = default;

  void add(const json& line) {
    keys += line["keys"].get<std::uint64_t>();
    left += line["left"].get<std::uint64_t>();
    right += line["right"].get<std::uint64_t>();
    other += line["other"].get<std::uint64_t>();
    scrolls += line["scrolls"].get<std::uint64_t>();
  }
};

void PrintTo(const Totals& t, std::ostream* out) {
  *out << "{keys " << t.keys << ", left " << t.left << ", right " << t.right << ", other "
       << t.other << ", scrolls " << t.scrolls << "}";
}

class InputCounting : public ::testing::Test {
 protected:
  void SetUp() override {
    input = SyntheticInput::open(desktopDisplay());
    ASSERT_TRUE(input) << "no XTEST on the test desktop";
    // Away from any window, so clicks land on the root.
    input->movePointer(5, 5);
    input->sync();
  }

  void counting(bool on) {
    helper.send(std::string(R"({"type":"setInputCounting","on":)") + (on ? "true" : "false") + "}");
    // No reply to wait for; a ping behind it returns once the switch is done.
    ASSERT_TRUE(helper.roundTrip(++pings, &seen));
  }

  // Adds the counts of every "input" line until they reach `expected` or a second
  // passes without one, then a little longer to catch any excess.
  Totals countUntil(const Totals& expected) {
    Totals totals;
    auto absorb = [&] {
      for (const json& line : seen) {
        if (hasType(line, "input")) totals.add(line);
      }
      seen.clear();
    };
    absorb();
    while (!(totals == expected)) {
      auto line = helper.awaitLine([](const json& l) { return hasType(l, "input"); }, 1.0);
      if (!line) break;
      totals.add(*line);
    }
    // Nothing more may follow: the rate is 30 per second, so 0.2 s is six samples.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(helper.roundTrip(++pings, &seen));
    absorb();
    return totals;
  }

  DesktopHelper helper;
  std::unique_ptr<SyntheticInput> input;
  std::vector<json> seen;
  int pings = 0;
};

TEST_F(InputCounting, CountsAddUpToExactlyWhatWasSynthesized) {
  counting(true);
  ASSERT_TRUE(input->tapKey(keysym::letterA, 7));
  input->clickButton(1, 2);
  input->clickButton(3, 1);
  input->clickButton(2, 3);
  input->clickButton(4, 4);  // wheel up
  input->clickButton(5, 2);  // wheel down
  input->sync();
  EXPECT_EQ(countUntil({.keys = 7, .left = 2, .right = 1, .other = 3, .scrolls = 6}),
            (Totals{.keys = 7, .left = 2, .right = 1, .other = 3, .scrolls = 6}));
  counting(false);
}

TEST_F(InputCounting, NothingTypedWhileCountingIsOffIsEverCounted) {
  ASSERT_TRUE(input->tapKey(keysym::letterA, 5));
  input->clickButton(1, 2);
  input->sync();
  counting(true);
  ASSERT_TRUE(input->tapKey(keysym::letterA, 2));
  input->sync();
  EXPECT_EQ(countUntil({.keys = 2}), Totals{.keys = 2});

  counting(false);
  ASSERT_TRUE(input->tapKey(keysym::letterA, 4));
  input->clickButton(4, 3);
  input->sync();
  counting(true);
  input->clickButton(3, 1);
  input->sync();
  EXPECT_EQ(countUntil({.right = 1}), Totals{.right = 1});
  counting(false);
}

TEST_F(InputCounting, ModifierKeysAreNotKeyPresses) {
  counting(true);
  for (std::uint32_t modifier :
       {keysym::controlLeft, keysym::shiftLeft, keysym::altLeft, keysym::superLeft}) {
    ASSERT_TRUE(input->tapKey(modifier));
  }
  ASSERT_TRUE(input->tapKey(keysym::capsLock, 2));  // on and off again
  ASSERT_TRUE(input->pressKey(keysym::shiftLeft));
  ASSERT_TRUE(input->tapKey(keysym::letterA));
  ASSERT_TRUE(input->releaseKey(keysym::shiftLeft));
  input->sync();
  EXPECT_EQ(countUntil({.keys = 1}), Totals{.keys = 1});
  counting(false);
}

TEST_F(InputCounting, ModifiersFollowHeldKeysAndTheGestureClickReportsThePointer) {
  input->movePointer(321, 123);
  input->sync();
  counting(true);
  auto modifiers = [](bool alt, bool cmd) {
    return [alt, cmd](const json& line) {
      return hasType(line, "input") && line["alt"] == alt && line["cmd"] == cmd;
    };
  };

  ASSERT_TRUE(input->pressKey(keysym::altLeft));
  input->sync();
  EXPECT_TRUE(helper.awaitLine(modifiers(true, false)));
  ASSERT_TRUE(input->pressKey(keysym::superLeft));
  input->sync();
  EXPECT_TRUE(helper.awaitLine(modifiers(true, true)));

  input->clickButton(1);
  input->sync();
  auto click = helper.awaitLine(
      [](const json& line) { return hasType(line, "input") && line["left"].get<int>() > 0; });
  ASSERT_TRUE(click);
  EXPECT_EQ((*click)["x"], 321.0);
  EXPECT_EQ((*click)["y"], 123.0);
  EXPECT_TRUE((*click)["clicksAt"].is_number());

  ASSERT_TRUE(input->releaseKey(keysym::superLeft));
  ASSERT_TRUE(input->releaseKey(keysym::altLeft));
  input->sync();
  EXPECT_TRUE(helper.awaitLine(modifiers(false, false)));

  // An ordinary click reports no pointer.
  input->clickButton(1);
  input->sync();
  auto plain = helper.awaitLine(
      [](const json& line) { return hasType(line, "input") && line["left"].get<int>() > 0; });
  ASSERT_TRUE(plain);
  EXPECT_TRUE((*plain)["x"].is_null());
  counting(false);
}

}  // namespace
}  // namespace tovrin::testing
