/*
 * Checks how desktop entry files become application ids and names: parsing one entry's text for a
 * locale, deriving an id from a path, and looking entries up by window class. The first three
 * tests pass text and paths straight to the parsing functions. The last writes real files to a
 * temporary folder and goes through the DesktopEntries index, which combines the two.
 */
#include "helper/platform/linux/desktop_entries.h"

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

}  // namespace
}  // namespace tovrin::platform
