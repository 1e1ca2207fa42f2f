#pragma once
// The cases every desktop must pass (desktop_cases.cpp, library tovrin_desktop_cases),
// parameterised by the desktop's name. A test program defines desktopUnderTest and instantiates the
// suite once per desktop, named after it:
//   INSTANTIATE_TEST_SUITE_P(i3, DesktopCases, ::testing::Values(std::string("i3")));

#include "tests/desktop/desktop_fixture.h"
#include "tests/support/helper_lines.h"
#include "tests/support/helper_queries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovrin::testing {

// The desktop of that name, kept for the whole program.
DesktopFixture& desktopUnderTest(const std::string& name);

// Skips the case, with the desktop's reason, where the desktop lacks `feature`.
#define TOVRIN_SKIP_WITHOUT(feature) \
  if (auto reason = desktop_->unsupported(feature)) GTEST_SKIP() << *reason

class DesktopCases : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    desktop_ = &desktopUnderTest(GetParam());
    ASSERT_TRUE(desktop_->start()) << "the " << GetParam() << " desktop did not start";
    desktop_->enter();
  }
  void TearDown() override {
    if (desktop_ != nullptr) desktop_->leave();
  }
  // The snapshot's windows of `pid`, front to back.
  std::vector<nlohmann::json> windowsOf(HelperLines& helper, pid_t pid) {
    return testing::windowsOf(
        helper.request(R"({"type":"snapshot","id":)" + std::to_string(++id_) + "}", "snapshot"),
        pid);
  }
  nlohmann::json displays(HelperLines& helper) {
    return helper.request(R"({"type":"displays","id":)" + std::to_string(++id_) + "}",
                          "displays")["displays"];
  }
  nlohmann::json frontmost(HelperLines& helper) {
    return helper.request(R"({"type":"frontmost","id":)" + std::to_string(++id_) + "}",
                          "frontmost");
  }

  DesktopFixture* desktop_ = nullptr;
  std::int64_t id_ = 0;
};

}  // namespace tovrin::testing
