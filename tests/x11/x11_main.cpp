/*
 * Calls useTestDesktop before any test runs, because tests read DISPLAY.
 */
#include "tests/desktop/desktop_session.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tovrin::testing::useTestDesktop();
  return RUN_ALL_TESTS();
}
