// The helper as the host sees it, on the no-desktop backend: no window list, no
// displays, no window-server library, no application.

#include "tests/support/helper_process.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

HelperOptions degraded() {
  HelperOptions options;
  options.environment = {"DISPLAY="};  // no desktop answers
  return options;
}

class DegradedHelper : public ::testing::Test {
 protected:
  // The helper sends these three lines unasked at start, in this order. Reading them here leaves a
  // test's first readLine() at the first reply to its own command.
  void SetUp() override {
    ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
    ASSERT_EQ(helper.readLine(),
              R"({"type":"frontmostFullscreen","value":false,"bundleId":null,"displayIds":[]})");
    ASSERT_EQ(helper.readLine(), R"({"type":"screenCapture","value":false})");
  }
  void TearDown() override {
    // The end of stdin is what makes the helper exit, so each test also checks that it then ends
    // with code 0.
    helper.closeStdin();
    EXPECT_EQ(helper.waitForExit(), 0);
  }
  HelperProcess helper{degraded()};
};

TEST_F(DegradedHelper, SnapshotAnswersTheErrorAndNothingAfterIt) {
  // Both commands go in one write. The pong as the very next line after the error shows that
  // nothing was sent between them.
  helper.write("{\"type\":\"snapshot\",\"id\":7}\n{\"type\":\"ping\",\"id\":8}\n");
  EXPECT_EQ(helper.readLine(), R"({"type":"error","id":7,"message":"window list unavailable"})");
  EXPECT_EQ(helper.readLine(), R"({"type":"pong","id":8})");
}

TEST_F(DegradedHelper, SetPollRateNeverAnswers) {
  // Silence cannot be read directly, so a ping follows the three rates. Its pong coming first
  // shows that none of them, 0 included, was answered.
  helper.write(
      "{\"type\":\"setPollRate\",\"hz\":60}\n{\"type\":\"setPollRate\",\"hz\":0.5}\n"
      "{\"type\":\"setPollRate\",\"hz\":0}\n{\"type\":\"ping\",\"id\":1}\n");
  EXPECT_EQ(helper.readLine(), R"({"type":"pong","id":1})");
}

TEST_F(DegradedHelper, FullscreenStateAndFrontmostReplies) {
  helper.write("{\"type\":\"fullscreenState\",\"id\":3}\n{\"type\":\"frontmost\",\"id\":4}\n");
  EXPECT_EQ(
      helper.readLine(),
      R"({"type":"frontmostFullscreen","id":3,"value":false,"bundleId":null,"displayIds":[]})");
  EXPECT_EQ(helper.readLine(),
            R"({"type":"frontmost","id":4,"bundleId":null,"pid":null,"appName":null,)"
            R"("fullscreen":false})");
  // The state found is the one already sent at start, so no event may follow the replies; the pong
  // coming next shows it.
  helper.write("{\"type\":\"ping\",\"id\":5}\n");
  EXPECT_EQ(helper.readLine(), R"({"type":"pong","id":5})");
}

}  // namespace
}  // namespace tovrin::testing
