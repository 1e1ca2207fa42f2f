#include "helper/apps/app_directory.h"

#include "helper/windows/window_entry.h"
#include "tests/fakes/fake_applications.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

TEST(AppDirectory, AsksThePlatformOncePerPid) {
  FakeApplications platform;
  platform.add(100, "com.example.editor", "Editor");
  AppDirectory apps(platform);

  // A reference, read only before invalidate drops this entry further down.
  const AppIdentity& first = apps.identity(100);
  EXPECT_EQ(first, (AppIdentity{"com.example.editor", "Editor", "\"com.example.editor\""}));
  EXPECT_EQ(platform.lookups, 1);

  // Later changes on the platform are not seen until the pid is invalidated.
  platform.add(100, "com.example.other", "Other");
  EXPECT_EQ(apps.identity(100).bundleId, "com.example.editor");
  EXPECT_EQ(platform.lookups, 1);

  apps.invalidate(100);
  EXPECT_EQ(apps.identity(100).bundleId, "com.example.other");
  EXPECT_EQ(platform.lookups, 2);
}

TEST(AppDirectory, KeepsNoPidWithoutApplication) {
  FakeApplications platform;
  AppDirectory apps(platform);

  EXPECT_EQ(apps.identity(7), (AppIdentity{std::nullopt, std::nullopt, "null"}));
  EXPECT_EQ(apps.identity(7).bundleIdJSON, "null");
  // Two calls made two lookups, so the lack of an application is not remembered.
  EXPECT_EQ(platform.lookups, 2);
  EXPECT_EQ(apps.size(), 0u);

  // A launch under that pid is seen at once.
  platform.add(7, "com.example.late", "Late");
  EXPECT_EQ(apps.identity(7).bundleIdJSON, "\"com.example.late\"");
  EXPECT_EQ(platform.lookups, 3);
}

TEST(AppDirectory, StaysWithinItsCapWhateverIsLookedUp) {
  FakeApplications platform;
  AppDirectory apps(platform);
  for (std::int32_t pid = 1; pid <= 200000; ++pid) (void)apps.identity(pid);
  EXPECT_EQ(apps.size(), 0u) << "pids without an application";

  const auto cap = static_cast<std::int32_t>(AppDirectory::maximumEntries);
  for (std::int32_t pid = 1; pid <= 3 * cap; ++pid) platform.add(pid, "com.example.app", "App");
  // Three times the cap goes through, and the size is checked after every lookup, so the cap must
  // hold at each step and not just at the end. The assertion is fatal to stop at the first breach
  // instead of repeating it for every later pid.
  for (std::int32_t pid = 1; pid <= 3 * cap; ++pid) {
    EXPECT_EQ(apps.identity(pid).name, "App");
    ASSERT_LE(apps.size(), AppDirectory::maximumEntries);
  }
  EXPECT_TRUE(apps.contains(3 * cap)) << "the newest is kept";
}

TEST(AppDirectory, EncodesTheBundleIdOnce) {
  FakeApplications platform;
  platform.add(1, std::nullopt, "No Bundle");
  platform.add(2, "odd\"id\\\n", std::nullopt);
  AppDirectory apps(platform);

  EXPECT_EQ(apps.identity(1), (AppIdentity{std::nullopt, "No Bundle", "null"}));
  // The id holds a quote, a backslash and a newline, and each becomes a two-character escape in
  // the raw string expected here.
  EXPECT_EQ(apps.identity(2).bundleIdJSON, R"("odd\"id\\\n")");
  EXPECT_EQ(apps.identity(2).name, std::nullopt);
}

TEST(AppDirectory, InvalidatingAnUnknownPidChangesNothing) {
  FakeApplications platform;
  platform.add(1, "a", "A");
  AppDirectory apps(platform);
  apps.identity(1);
  apps.invalidate(2);
  EXPECT_EQ(apps.size(), 1u);
  // Asking again without a second lookup shows that pid 1 itself is still cached, which the size
  // alone would not.
  apps.identity(1);
  EXPECT_EQ(platform.lookups, 1);
}

// Gives every window a different owner: a count of 3 from pid 10 yields window numbers 1 to 3 and
// pids 10 to 12.
std::vector<WindowEntry> windowsOwnedBy(int count, std::int32_t firstPid) {
  std::vector<WindowEntry> windows;
  for (int i = 0; i < count; ++i)
    windows.push_back({.wid = i + 1, .pid = firstPid + i, .frame = {}});
  return windows;
}

struct PruneCase {
  int windows;
  int entriesKept;    // the most entries that are left alone
  int entriesPruned;  // one more, which prunes
};

class AppDirectoryPrune : public ::testing::TestWithParam<PruneCase> {};

TEST_P(AppDirectoryPrune, PrunesOnlyAboveTheLimitAndKeepsTheOwners) {
  const PruneCase c = GetParam();
  FakeApplications platform;
  const auto windows = windowsOwnedBy(c.windows, 1);

  for (int pid = 1; pid <= c.entriesPruned; ++pid) platform.add(pid, std::nullopt, "App");
  for (int entries : {c.entriesKept, c.entriesPruned}) {
    // A new directory for each size, so the run that prunes does not start from what the other
    // left.
    AppDirectory apps(platform);
    // The window owners first, then applications that own no window.
    for (int pid = 1; pid <= entries; ++pid) apps.identity(pid);
    ASSERT_EQ(apps.size(), static_cast<std::size_t>(entries));

    apps.prune(windows);
    if (entries == c.entriesKept) {
      EXPECT_EQ(apps.size(), static_cast<std::size_t>(entries)) << c.windows << " windows";
    } else {
      // Pruning goes down to the window owners, not just back to the limit: with 40 windows, 81
      // entries become 40.
      EXPECT_EQ(apps.size(), static_cast<std::size_t>(c.windows)) << c.windows << " windows";
      for (const auto& w : windows) EXPECT_TRUE(apps.contains(w.pid));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, AppDirectoryPrune,
                         ::testing::Values(PruneCase{0, 64, 65}, PruneCase{31, 64, 65},
                                           PruneCase{32, 64, 65}, PruneCase{40, 80, 81}),
                         [](const auto& tested) {
                           return "Windows" + std::to_string(tested.param.windows);
                         });

// Seventy entries are enough to prune with 11 windows. Pid 5 owns ten of them but is one entry,
// and pruning does not look up pid 500, so exactly one entry remains.
TEST(AppDirectory, PruningKeepsOwnersThatWereCachedEvenAboveTheLimit) {
  FakeApplications platform;
  AppDirectory apps(platform);
  for (int pid = 1; pid <= 70; ++pid) platform.add(pid, std::nullopt, "App");
  for (int pid = 1; pid <= 70; ++pid) apps.identity(pid);

  // Ten windows of pid 5 and one of a pid never looked up.
  std::vector<WindowEntry> windows(10, WindowEntry{.pid = 5, .frame = {}});
  windows.push_back({.pid = 500, .frame = {}});
  apps.prune(windows);
  EXPECT_EQ(apps.size(), 1u);
  EXPECT_TRUE(apps.contains(5));
  EXPECT_FALSE(apps.contains(500));
}

}  // namespace
}  // namespace tovrin::testing
