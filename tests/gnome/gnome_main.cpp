/*
 * Registers the test Shell before RUN_ALL_TESTS, which sets it up.
 */
#include "tests/gnome/gnome_shell.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tovrin::testing::useTestShell();
  return RUN_ALL_TESTS();
}
