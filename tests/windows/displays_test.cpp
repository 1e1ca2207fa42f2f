#include "helper/windows/displays.h"
#include "helper/windows/displays_line.h"

#include "tests/fakes/fake_display_source.h"
#include "tests/support/case_names.h"
#include "tests/support/helper_process.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::testing {
namespace {

TEST(ActiveDisplays, ReadsEveryDisplayInThePlatformsOrder) {
  FakeDisplaySource source;
  // Display 2 is added first and must stay first, so sorting by id would fail here. Its negative
  // origin lies left of and above display 1.
  source.addDisplay(2, {-1920, -100, 1920, 1080});
  source.addDisplay(1, {0, 0, 1512, 982});
  EXPECT_EQ(activeDisplays(source), (std::vector<DisplayEntry>{{2, {-1920, -100, 1920, 1080}, 0},
                                                               {1, {0, 0, 1512, 982}, 0}}));
  EXPECT_EQ(source.countCalls, 1);
  EXPECT_EQ(source.listCalls, 1);
}

// The lambdas in the table capture nothing, so they convert to the plain function pointer, with
// auto& becoming FakeDisplaySource&.
struct FailureCase {
  const char* what;
  void (*script)(FakeDisplaySource&);
};

class ActiveDisplaysFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ActiveDisplaysFailure, GivesAnEmptyList) {
  FakeDisplaySource source;
  // A valid display is there before the script runs, so only the scripted change can empty the
  // result.
  source.addDisplay(1, {0, 0, 1512, 982}, 32);
  GetParam().script(source);
  EXPECT_EQ(activeDisplays(source), std::vector<DisplayEntry>{}) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ActiveDisplaysFailure,
    ::testing::Values(FailureCase{"no display", [](auto& s) { s.active.clear(); }},
                      FailureCase{"count fails", [](auto& s) { s.countError = 1001; }},
                      FailureCase{"list fails", [](auto& s) { s.listError = 1001; }}),
    NamedByWhat{});

TEST(ActiveDisplays, TakesNoMoreIdsThanWrittenOrRoomFor) {
  FakeDisplaySource source;
  source.addDisplay(1, {0, 0, 100, 100});
  source.addDisplay(2, {100, 0, 100, 100});
  // Two displays are active but the count says 1, so one entry comes back. A count of 50 must not
  // add entries beyond the real two.
  source.reportedCount = 1;
  ASSERT_EQ(activeDisplays(source).size(), 1u);

  source.reportedCount = 50;  // more than the buffer holds
  EXPECT_EQ(activeDisplays(source).size(), 2u);
}

struct InsetCase {
  const char* what;
  std::vector<platform::ScreenInfo> screens;
  double topInset;
};

class CameraHousing : public ::testing::TestWithParam<InsetCase> {};

TEST_P(CameraHousing, AppliesOnlyOnAnExactSizeMatch) {
  FakeDisplaySource source;
  // The display is set without an inset, so a non-zero one can come only from the screens of the
  // case.
  source.active = {{7, {0, 0, 1512, 982}}};
  source.screenList = GetParam().screens;
  auto displays = activeDisplays(source);
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].topInset, GetParam().topInset) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CameraHousing,
    ::testing::Values(InsetCase{"notch on the same size", {{7, 32, {1512, 982}}}, 32},
                      InsetCase{"other width", {{7, 32, {1512.5, 982}}}, 0},
                      InsetCase{"other height", {{7, 32, {1512, 1000}}}, 0},
                      InsetCase{"no screen number", {{std::nullopt, 32, {1512, 982}}}, 0},
                      InsetCase{"screen of another display", {{8, 32, {1512, 982}}}, 0},
                      InsetCase{"no top inset", {{7, 0, {1512, 982}}}, 0},
                      InsetCase{"negative top inset", {{7, -5, {1512, 982}}}, 0},
                      InsetCase{
                          "later screen wins", {{7, 32, {1512, 982}}, {7, 38, {1512, 982}}}, 38},
                      InsetCase{"later screen without inset is skipped",
                                {{7, 32, {1512, 982}}, {7, 0, {1512, 982}}},
                                32}),
    NamedByWhat{});

TEST(CameraHousingInsets, MapsEveryScreenWithATopInset) {
  FakeDisplaySource source;
  // Only screen 1 qualifies: screen 2 has an inset of 0, and the third has an inset but no number
  // to file it under.
  source.screenList = {{1, 32, {1512, 982}}, {2, 0, {1920, 1080}}, {std::nullopt, 10, {1, 1}}};
  EXPECT_EQ(cameraHousingInsets(source),
            (CameraHousingInsets{{1, CameraHousingInset{32, {1512, 982}}}}));
}

TEST(DisplaysLine, MarksTheMainDisplayAndLeavesTheInsetOut) {
  // 4294967295 is the largest unsigned 32-bit value and would print as -1 if the id were handled
  // as signed.
  const std::vector<DisplayEntry> displays{{1, {0, 0, 1512, 982}, 32},
                                           {4294967295u, {-1440.5, -200, 1440, 900}, 0}};
  EXPECT_EQ(displaysLine(3, displays, 1),
            R"({"type":"displays","id":3,"displays":[)"
            R"({"id":1,"x":0,"y":0,"w":1512,"h":982,"main":true},)"
            R"({"id":4294967295,"x":-1440.5,"y":-200,"w":1440,"h":900,"main":false}]})");
  // A main display that is not in the list marks none.
  EXPECT_EQ(displaysLine(-3, displays, 9).find("true"), std::string::npos);
  EXPECT_EQ(displaysLine(0, {}, 1), R"({"type":"displays","id":0,"displays":[]})");
}

// Without a desktop the helper has no displays.
TEST(DisplaysWithoutDesktop, AnswersWithAnEmptyList) {
  HelperProcess helper(withoutDesktop());
  // The greeting comes before any reply and is read first, which also shows that the helper has
  // started.
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.write("{\"type\":\"displays\",\"id\":3}\n");
  EXPECT_EQ(helper.readReplyOfType("displays"), R"({"type":"displays","id":3,"displays":[]})");
  // End of input is the helper's signal to stop, and it must then exit with 0.
  helper.closeStdin();
  EXPECT_EQ(helper.waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
