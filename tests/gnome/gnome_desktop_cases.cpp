// The common desktop cases on the program's test Shell.

#include "tests/desktop/desktop_cases.h"
#include "tests/gnome/gnome_desktop.h"

namespace tovrin::testing {

DesktopFixture& desktopUnderTest(const std::string&) {
  return gnomeDesktop();
}

INSTANTIATE_TEST_SUITE_P(gnome, DesktopCases, ::testing::Values(std::string("gnome")));

}  // namespace tovrin::testing
