#include "helper/windows/window_list.h"

#include "tests/fakes/fake_window_source.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace tovrin::testing {
namespace {

using platform::InfoBounds;
using platform::InfoMissing;
using platform::InfoOther;
using platform::WindowInfoRecord;

// Sound neighbours for the malformed record, which is placed between them.
const WindowEntry first{.wid = 11, .pid = 100, .layer = 0, .frame = {0, 25, 800, 600}};
const WindowEntry last{.wid = 33, .pid = 300, .layer = 0, .frame = {10, 20, 30, 40}};

TEST(WindowList, NoListIsNotAnEmptyList) {
  FakeWindowSource source;
  source.setNoList();
  EXPECT_EQ(readWindowList(source), std::nullopt);

  // emplace makes the optional hold an empty list, where setNoList left it without one.
  source.records.emplace();
  auto empty = readWindowList(source);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(source.calls, 2);
}

// Windows that a filter might drop must all come through: fully transparent, off screen, of
// negative or zero size, and with pid 0.
TEST(WindowList, KeepsThePlatformsOrderAndFiltersNothing) {
  const std::vector<WindowEntry> windows{
      {.wid = 5, .pid = 1, .layer = 25, .frame = {0, 0, 1512, 24}},
      {.wid = 3, .pid = 2, .layer = 0, .frame = {-1440, 100.5, 1440, 900}, .alpha = 0},
      {.wid = 9, .pid = 1, .layer = -20, .frame = {5, 5, -10, -10}, .onScreen = false},
      {.wid = -4, .pid = 0, .layer = 0, .frame = {0, 0, 0, 0}, .alpha = 0.25},
  };
  FakeWindowSource source;
  source.setWindows(windows);
  EXPECT_EQ(readWindowList(source), windows);
}

struct MalformedCase {
  const char* what;
  WindowInfoRecord record;
};

// Starts from a sound record, so the single change is the only reason for it to be dropped.
WindowInfoRecord withMiddle(void (*change)(WindowInfoRecord&)) {
  WindowInfoRecord r = windowRecord({.wid = 22, .pid = 200, .frame = {1, 2, 3, 4}});
  change(r);
  return r;
}

class MalformedRecord : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRecord, IsDroppedAndTheRestKept) {
  FakeWindowSource source;
  source.setWindows({first, last});
  // setWindows must come first, since records has to hold a list before it can be inserted into.
  // With the bad record in the middle, a reader that stopped at it would lose the last window.
  source.records->insert(source.records->begin() + 1, GetParam().record);
  EXPECT_EQ(readWindowList(source), (std::vector<WindowEntry>{first, last})) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Records, MalformedRecord,
    ::testing::Values(
        MalformedCase{"not a dictionary", withMiddle([](auto& r) { r.isDictionary = false; })},
        MalformedCase{"no number", withMiddle([](auto& r) { r.number = InfoMissing{}; })},
        MalformedCase{"number of another kind",
                      withMiddle([](auto& r) { r.number = InfoOther{}; })},
        MalformedCase{"number as bounds", withMiddle([](auto& r) {
                        r.number = InfoBounds{Rect{1, 2, 3, 4}};
                      })},
        MalformedCase{"no owner", withMiddle([](auto& r) { r.ownerPid = InfoMissing{}; })},
        MalformedCase{"owner of another kind",
                      withMiddle([](auto& r) { r.ownerPid = InfoOther{}; })},
        MalformedCase{"no bounds", withMiddle([](auto& r) { r.bounds = InfoMissing{}; })},
        MalformedCase{"bounds not a dictionary",
                      withMiddle([](auto& r) { r.bounds = std::int64_t{4}; })},
        MalformedCase{"bounds of another kind",
                      withMiddle([](auto& r) { r.bounds = InfoOther{}; })},
        MalformedCase{"bounds not convertible",
                      withMiddle([](auto& r) { r.bounds = InfoBounds{std::nullopt}; })}),
    NamedByWhat{});

struct DefaultCase {
  const char* what;
  void (*change)(WindowInfoRecord&);
  WindowEntry expected;
};

class RecordDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(RecordDefaults, FillsMissingOrIllTypedValues) {
  // None of these three values equals its default of 0, true or 1.0, so a value that was really
  // defaulted can be told from one left as it was.
  WindowInfoRecord r = windowRecord(
      {.wid = 7, .pid = 70, .layer = 3, .frame = {1, 2, 3, 4}, .onScreen = false, .alpha = 0.5});
  GetParam().change(r);
  FakeWindowSource source;
  source.records = std::vector{r};
  EXPECT_EQ(readWindowList(source), std::vector{GetParam().expected}) << GetParam().what;
}

// Must stay equal to the record built in the test above, or the cases would expect the wrong
// untouched fields.
constexpr WindowEntry base{
    .wid = 7, .pid = 70, .layer = 3, .frame = {1, 2, 3, 4}, .onScreen = false, .alpha = 0.5};

// Works on its own copy of the entry and sets the three fields that have defaults, so a case shows
// them together.
constexpr WindowEntry with(WindowEntry e, std::int64_t layer, bool onScreen, double alpha) {
  e.layer = layer;
  e.onScreen = onScreen;
  e.alpha = alpha;
  return e;
}

INSTANTIATE_TEST_SUITE_P(
    Values, RecordDefaults,
    ::testing::Values(
        DefaultCase{"no layer", [](auto& r) { r.layer = InfoMissing{}; },
                    with(base, 0, false, 0.5)},
        DefaultCase{"layer of another kind", [](auto& r) { r.layer = InfoOther{}; },
                    with(base, 0, false, 0.5)},
        DefaultCase{"layer as a float", [](auto& r) { r.layer = 8.0; }, with(base, 8, false, 0.5)},
        DefaultCase{"no on-screen flag", [](auto& r) { r.isOnscreen = InfoMissing{}; },
                    with(base, 3, true, 0.5)},
        DefaultCase{"on-screen flag of another kind", [](auto& r) { r.isOnscreen = InfoOther{}; },
                    with(base, 3, true, 0.5)},
        DefaultCase{"on-screen flag non-zero", [](auto& r) { r.isOnscreen = std::int64_t{2}; },
                    with(base, 3, true, 0.5)},
        DefaultCase{"no alpha", [](auto& r) { r.alpha = InfoMissing{}; },
                    with(base, 3, false, 1.0)},
        DefaultCase{"alpha of another kind", [](auto& r) { r.alpha = InfoOther{}; },
                    with(base, 3, false, 1.0)},
        DefaultCase{"alpha as an integer", [](auto& r) { r.alpha = std::int64_t{0}; },
                    with(base, 3, false, 0.0)}),
    NamedByWhat{});

TEST(WindowList, NumbersOfEveryKindBecomeIntegersWithoutOverflow) {
  WindowInfoRecord r = windowRecord(first);
  r.number = 12.75;
  r.ownerPid = 4.0;
  FakeWindowSource source;
  // The vector takes a copy, so r can be changed and pushed again. Fields not set again carry
  // over, which leaves the owner at 4.0 in the later records.
  source.records = std::vector{r};
  r.number = std::numeric_limits<double>::quiet_NaN();
  r.layer = 1e300;
  source.records->push_back(r);
  r.number = -1e300;
  r.layer = -std::numeric_limits<double>::infinity();
  source.records->push_back(r);

  auto windows = readWindowList(source);
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 3u);
  // Fractions are cut off, 12.75 to 12.
  EXPECT_EQ((*windows)[0].wid, 12);
  EXPECT_EQ((*windows)[0].pid, 4);
  // NaN becomes 0. Values beyond the 64-bit range stop at its ends, 1e300 at the largest and
  // -1e300 or minus infinity at the smallest, because a plain cast of these would be undefined.
  EXPECT_EQ((*windows)[1].wid, 0);
  EXPECT_EQ((*windows)[1].layer, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ((*windows)[2].wid, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ((*windows)[2].layer, std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace tovrin::testing
