#include "tests/kwin/kwin_desktop.h"
#include "tests/support/desktop_root.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tovrin::testing {
KwinDesktop* desktop = nullptr;

KwinDesktop& sharedKwin() {
  // A KWin that did not start is not tried again by every case.
  static bool failed = false;
  if (desktop == nullptr) {
    if (failed) throw std::runtime_error("headless KWin did not start");
    failed = true;
    desktop = new KwinDesktop();
    failed = false;
  }
  return *desktop;
}
}  // namespace tovrin::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A newer KWin asked for but not at hand: the whole program is skipped, saying why.
  if (int skipped = tovrin::testing::skipWithoutDesktopRoot("TOVRIN_KWIN_ROOT")) return skipped;
  // Started on first use by the cases that need it, stopped when they are all done.
  int status = RUN_ALL_TESTS();
  delete tovrin::testing::desktop;
  return status;
}
