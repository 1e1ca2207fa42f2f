#include "helper/apps/app_info_line.h"

#include "tests/support/helper_process.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::testing {
namespace {

TEST(AppInfoLine, WritesEveryMemberInOrder) {
  EXPECT_EQ(
      appInfoLine(5, 321, {"com.example.a", "Ä \"quoted\"", "\"com.example.a\""}),
      R"({"type":"appInfo","id":5,"pid":321,"bundleId":"com.example.a","appName":"Ä \"quoted\""})");
  EXPECT_EQ(appInfoLine(-9, -1, {std::nullopt, "Unbundled", "null"}),
            R"({"type":"appInfo","id":-9,"pid":-1,"bundleId":null,"appName":"Unbundled"})");
}

// Without a desktop the helper finds no application for any process.
TEST(AppInfoWithoutDesktop, AnswersForAPidWithoutApplication) {
  HelperProcess helper(withoutDesktop());
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.write("{\"type\":\"appInfo\",\"id\":4,\"pid\":999999}\n");
  EXPECT_EQ(helper.readReplyOfType("appInfo"),
            R"({"type":"appInfo","id":4,"pid":999999,"bundleId":null,"appName":null})");
  // Asked again, it is looked up again and answered the same way.
  helper.write("{\"type\":\"appInfo\",\"id\":5,\"pid\":999999}\n");
  EXPECT_EQ(helper.readReplyOfType("appInfo"),
            R"({"type":"appInfo","id":5,"pid":999999,"bundleId":null,"appName":null})");
  helper.closeStdin();
  EXPECT_EQ(helper.waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
