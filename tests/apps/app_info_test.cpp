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

// The next line of that type; unsolicited events (the start-up fullscreen and
// screen-capture lines) may come before it.
std::optional<std::string> readReply(HelperProcess& helper, std::string_view type) {
  const std::string prefix = "{\"type\":\"" + std::string(type) + "\"";
  for (int i = 0; i < 10; ++i) {
    auto line = helper.readLine();
    if (!line || line->starts_with(prefix)) return line;
  }
  return std::nullopt;
}

// Without a desktop the helper finds no application for any process.
class AppInfoWithoutDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* display = std::getenv("DISPLAY")) saved_ = display;
    ::unsetenv("DISPLAY");
  }
  void TearDown() override {
    if (saved_) ::setenv("DISPLAY", saved_->c_str(), 1);
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(AppInfoWithoutDesktop, AnswersForAPidWithoutApplication) {
  HelperProcess helper;
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.write("{\"type\":\"appInfo\",\"id\":4,\"pid\":999999}\n");
  EXPECT_EQ(readReply(helper, "appInfo"),
            R"({"type":"appInfo","id":4,"pid":999999,"bundleId":null,"appName":null})");
  // Asked again, it is looked up again and answered the same way.
  helper.write("{\"type\":\"appInfo\",\"id\":5,\"pid\":999999}\n");
  EXPECT_EQ(readReply(helper, "appInfo"),
            R"({"type":"appInfo","id":5,"pid":999999,"bundleId":null,"appName":null})");
  helper.closeStdin();
  EXPECT_EQ(helper.waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
