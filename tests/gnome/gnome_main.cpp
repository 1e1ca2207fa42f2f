#include "tests/gnome/gnome_shell.h"
#include "tests/support/desktop_root.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A newer Shell asked for but not at hand: the whole program is skipped, saying why.
  if (int skipped = tovrin::testing::skipWithoutDesktopRoot("TOVRIN_GNOME_ROOT")) return skipped;
  tovrin::testing::useTestShell();
  return RUN_ALL_TESTS();
}
