#include "tests/support/helper_process.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

TEST(HelperBinary, SaysHelloAndAnswersPing) {
  HelperProcess helper;
  EXPECT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.write("{\"type\":\"ping\",\"id\":7}\n");
  EXPECT_EQ(helper.readLine(), R"({"type":"pong","id":7})");
  helper.closeStdin();
  EXPECT_EQ(helper.waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
