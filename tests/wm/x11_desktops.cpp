// The common desktop cases under each X11 window manager the test desktop can run.

#include "tests/desktop/desktop_cases.h"
#include "tests/desktop/x11_wm_desktop.h"

namespace tovrin::testing {

DesktopFixture& desktopUnderTest(const std::string& name) {
  return x11WindowManagerDesktop(name);
}

// Listed here and in CMakeLists.txt, which starts one desktop for each.
INSTANTIATE_TEST_SUITE_P(openbox, DesktopCases, ::testing::Values(std::string("openbox")));
INSTANTIATE_TEST_SUITE_P(metacity, DesktopCases, ::testing::Values(std::string("metacity")));
INSTANTIATE_TEST_SUITE_P(i3, DesktopCases, ::testing::Values(std::string("i3")));
INSTANTIATE_TEST_SUITE_P(kwin_x11, DesktopCases, ::testing::Values(std::string("kwin_x11")));
INSTANTIATE_TEST_SUITE_P(xfwm4, DesktopCases, ::testing::Values(std::string("xfwm4")));
INSTANTIATE_TEST_SUITE_P(fluxbox, DesktopCases, ::testing::Values(std::string("fluxbox")));
INSTANTIATE_TEST_SUITE_P(icewm, DesktopCases, ::testing::Values(std::string("icewm")));

}  // namespace tovrin::testing
