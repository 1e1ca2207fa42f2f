// The raw-event counters against the test desktop's server, in-process: they move only
// while listening, and switching listening returns with every event before it counted.

#include "helper/platform/backends/x11/x11_input_counters.h"
#include "tests/x11input/desktop_session.h"
#include "tests/x11input/synthetic_input.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovrin::platform::x11 {
namespace {

using testing::SyntheticInput;
namespace keysym = testing::keysym;

TEST(RawInputCounters, CountOnlyWhileListeningAndSettleWhenSwitched) {
  // In this order: the counters connect on a thread of their own, and xcb_connect
  // (libXau) must not run on two threads at once.
  auto input = SyntheticInput::open(testing::desktopDisplay());
  auto counters = RawInputCounters::open(testing::desktopDisplay());
  ASSERT_TRUE(counters && input);
  const std::uint32_t keys = counters->count(InputKind::keys);
  const std::uint32_t scrolls = counters->count(InputKind::scrolls);
  EXPECT_TRUE(std::isinf(counters->secondsSinceLast(InputKind::keys)));

  ASSERT_TRUE(input->tapKey(keysym::letterA, 3));
  input->sync();
  counters->setListening(true);
  EXPECT_EQ(counters->count(InputKind::keys), keys);

  ASSERT_TRUE(input->tapKey(keysym::letterA, 2));
  input->clickButton(5, 4);
  input->sync();
  counters->setListening(false);
  // Exact, with no waiting: switching off counts whatever was still on its way.
  EXPECT_EQ(counters->count(InputKind::keys), keys + 2);
  EXPECT_EQ(counters->count(InputKind::scrolls), scrolls + 4);
  EXPECT_GE(counters->secondsSinceLast(InputKind::keys), 0.0);
  EXPECT_LT(counters->secondsSinceLast(InputKind::keys), 60.0);

  ASSERT_TRUE(input->tapKey(keysym::letterA, 4));
  input->sync();
  counters->setListening(true);
  counters->setListening(false);
  EXPECT_EQ(counters->count(InputKind::keys), keys + 2);
}

}  // namespace
}  // namespace tovrin::platform::x11
