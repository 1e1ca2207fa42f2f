// The extension is built from one source for every Shell: the Shell under test runs the
// entry file made for its version, the legacy one before Shell 45 and the ES module from
// 45 on.

#include "tests/gnome/shell_extension.h"
#include "tests/support/desktop_root.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

TEST(GnomeExtension, TheShellRunsTheEntryFileMadeForItsVersion) {
  std::optional<LoadedExtension> loaded = loadedExtension();
  ASSERT_TRUE(loaded) << "the Shell does not know the extension";
  EXPECT_EQ(loaded->state, 1) << "Shell " << loaded->shellVersion << ": " << loaded->error;
  EXPECT_EQ(installedEntryFile(*loaded), entryFileFor(loaded->shellMajor))
      << "Shell " << loaded->shellVersion;
  // The root holds the newer generation, which only the module entry serves.
  if (requestedDesktopRoot("TOVRIN_GNOME_ROOT")) {
    EXPECT_GE(loaded->shellMajor, 45) << loaded->shellVersion;
  }
}

}  // namespace
}  // namespace tovrin::testing
