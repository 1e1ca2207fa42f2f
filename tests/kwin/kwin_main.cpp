#include "tests/kwin/kwin_desktop.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {
KwinDesktop* desktop = nullptr;
}  // namespace

KwinDesktop& sharedKwin() {
  if (desktop == nullptr) desktop = new KwinDesktop();
  return *desktop;
}
}  // namespace tovrin::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Started on first use by the cases that need it, stopped when they are all done.
  int status = RUN_ALL_TESTS();
  delete &tovrin::testing::sharedKwin();
  return status;
}
