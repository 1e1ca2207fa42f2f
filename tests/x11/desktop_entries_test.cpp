#include "helper/platform/shared/linux/desktop_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tovrin::platform {
namespace {

TEST(DesktopEntries, NameFollowsTheLanguageAndHiddenOrOtherTypesAreNoEntries) {
  const char* text =
      "# comment\n[Desktop Entry]\nType=Application\nName=Calculator\nName[de]=Rechner\n"
      "Name[de_AT]=Rechenmaschine\nStartupWMClass=gnome-calculator\n[Desktop Action "
      "new]\nName=Other\n";
  // The most specific name wins: de_AT.UTF-8@euro loses its encoding and modifier and finds
  // Name[de_AT], de_DE.UTF-8 falls back to Name[de], and fr_FR to the plain Name. Name=Other
  // belongs to another group and must not replace any of them.
  struct Case {
    const char* locale;
    const char* name;
  } cases[] = {{"", "Calculator"},
               {"C", "Calculator"},
               {"de_DE.UTF-8", "Rechner"},
               {"de_AT.UTF-8@euro", "Rechenmaschine"},
               {"fr_FR", "Calculator"}};
  for (const Case& c : cases) {
    auto entry = parseDesktopEntry(text, "org.gnome.Calculator", c.locale);
    ASSERT_TRUE(entry) << c.locale;
    EXPECT_EQ(entry->name, c.name) << c.locale;
    EXPECT_EQ(entry->startupWMClass, "gnome-calculator");
  }
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nName=X\nHidden=true\n", "x", ""));
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nName=X\nType=Link\n", "x", ""));
  // A key before any group header does not count, so there is no entry here.
  EXPECT_FALSE(parseDesktopEntry("Name=X\n", "x", ""));
}

TEST(DesktopEntries, ValuesHaveTheirEscapesUndone) {
  auto entry = parseDesktopEntry(
      "[Desktop Entry]\nName=Tab\\tName\\sX\nName[de]=\\sVor\\\\Zur\\nNeu\n"
      "StartupWMClass=A\\sB\n",
      "x", "");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Tab\tName X");
  EXPECT_EQ(entry->startupWMClass, "A B");
  entry = parseDesktopEntry("[Desktop Entry]\nName=X\nName[de]=\\sVor\\\\Zur\\nNeu\n", "x",
                            "de_DE.UTF-8");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, " Vor\\Zur\nNeu");
}

TEST(DesktopEntries, IdsComeFromThePathBelowTheApplicationsFolder) {
  std::vector<std::string> dirs{"/usr/share/applications"};
  EXPECT_EQ(desktopIdOfPath("/usr/share/applications/org.gnome.Foo.desktop", dirs),
            "org.gnome.Foo");
  // A subfolder becomes part of the id, with a dash for the slash.
  EXPECT_EQ(desktopIdOfPath("/usr/share/applications/kde4/konsole.desktop", dirs), "kde4-konsole");
  // Outside the given folders there is nothing to be relative to, so the bare file name is used.
  EXPECT_EQ(desktopIdOfPath("/elsewhere/foo.desktop", dirs), "foo");
  EXPECT_FALSE(desktopIdOfPath("/usr/share/applications/foo.txt", dirs));
  // Without the suffix nothing would be left for an id.
  EXPECT_FALSE(desktopIdOfPath(".desktop", dirs));
}

TEST(DesktopEntries, NamesAndIdsAreValidUTF8WhateverTheBytes) {
  // E9 alone is no UTF-8 sequence, and the final C3 is a lead byte with nothing after it. Each
  // such byte turns into one U+FFFD, while the valid C3 BC before it stays.
  auto entry =
      parseDesktopEntry("[Desktop Entry]\nName=Caf\xE9\nName[de]=Gr\xC3\xBC\xC3\n", "x", "de");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Gr\u00FC\uFFFD");
  entry = parseDesktopEntry("[Desktop Entry]\nName=Caf\xE9\n", "x", "");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Caf\uFFFD");
  // The literal is split because a hex escape takes every hex digit that follows: the e of "ep"
  // would otherwise join \xFF.
  EXPECT_EQ(desktopIdOfPath("/usr/share/applications/sl\xFF"
                            "ep.desktop",
                            {}),
            "sl\uFFFDep");
}

TEST(DesktopEntries, WindowClassesMatchStartupClassThenFileName) {
  // The pid in the name keeps test processes running at the same time out of each other's folder.
  auto dir =
      std::filesystem::temp_directory_path() / ("tovrin-entries-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "org.example.Editor.desktop")
      << "[Desktop Entry]\nType=Application\nName=Editor\n";
  std::ofstream(dir / "sub" / "viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Viewer\nStartupWMClass=PicView\n";
  DesktopEntries entries({dir.string()}, "");
  ASSERT_NE(entries.byWindowClass("PicView"), nullptr);
  EXPECT_EQ(entries.byWindowClass("PicView")->id, "sub-viewer");
  // This entry has no StartupWMClass, so it is found by the last part of its file name, regardless
  // of case.
  ASSERT_NE(entries.byWindowClass("editor"), nullptr);
  EXPECT_EQ(entries.byWindowClass("editor")->id, "org.example.Editor");
  EXPECT_EQ(entries.byWindowClass("Unknown"), nullptr);
  EXPECT_EQ(entries.byWindowClass(""), nullptr);
  std::filesystem::remove_all(dir);
}

class DesktopEntryFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("tovrin-entries-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    for (const char* folder : {"user", "system"})
      std::filesystem::create_directories(root_ / folder);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void write(const std::filesystem::path& relative, const std::string& text) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "[Desktop Entry]\nType=Application\n" << text;
  }
  std::vector<std::string> folders() const {
    return {(root_ / "user").string(), (root_ / "system").string()};
  }
  std::filesystem::path root_;
};

TEST_F(DesktopEntryFolders, SeveralMatchesOfAClassAreDecidedByKindThenFolderThenId) {
  write("system/alpha.desktop", "Name=Alpha\nStartupWMClass=Shared\n");
  write("user/zeta.desktop", "Name=Zeta\nStartupWMClass=Shared\n");
  write("system/b.desktop", "Name=B\nStartupWMClass=Two\n");
  write("system/a.desktop", "Name=A\nStartupWMClass=Two\n");
  write("system/org.example.Three.desktop", "Name=By suffix\n");
  write("system/three.desktop", "Name=By id\n");
  write("system/other.desktop", "Name=By class\nStartupWMClass=Three\n");
  write("system/viewer.desktop", "Name=Viewer\nStartupWMClass=PicView\n");
  DesktopEntries entries(folders(), "");
  struct Case {
    const char* wmClass;
    const char* id;
  } cases[] = {{"Shared", "zeta"},
               {"Two", "a"},
               {"Three", "other"},
               {"THREE", "three"},
               {"picview", "viewer"}};
  for (const Case& c : cases) {
    const DesktopEntry* entry = entries.byWindowClass(c.wmClass);
    ASSERT_NE(entry, nullptr) << c.wmClass;
    EXPECT_EQ(entry->id, c.id) << c.wmClass;
  }
}

TEST_F(DesktopEntryFolders, EntriesAddedOrChangedInSubfoldersAreSeenWithoutARestart) {
  write("system/vendor/old.desktop", "Name=Old\n");
  DesktopEntries entries(folders(), "", std::chrono::milliseconds(0));
  ASSERT_NE(entries.byId("vendor-old"), nullptr);
  EXPECT_EQ(entries.byId("vendor-new"), nullptr);

  write("system/vendor/new.desktop", "Name=New\n");
  ASSERT_NE(entries.byId("vendor-new"), nullptr);
  EXPECT_EQ(entries.byId("vendor-new")->name, "New");
  // Rewritten in place, as an editor may: the folder's time stays, the entry's moves.
  write("system/vendor/new.desktop", "Name=Renamed app\n");
  ASSERT_NE(entries.byId("vendor-new"), nullptr);
  EXPECT_EQ(entries.byId("vendor-new")->name, "Renamed app");
  std::filesystem::remove(root_ / "system/vendor/old.desktop");
  EXPECT_EQ(entries.byId("vendor-old"), nullptr);
}

}  // namespace
}  // namespace tovrin::platform
