// The path rules that keep the helper inside its bundle, and the reply line.

#include "helper/icon/app_icon.h"
#include "helper/icon/file_paths.h"
#include "helper/text/replace_invalid_utf8.h"

#include <gtest/gtest.h>

namespace tovrin::icon {
namespace {

// Checks the text rules behind the icon change with tables of input and expected result: finding
// the app around a program, refusing icons outside its resources, tidying paths, repairing UTF-8
// and writing the reply line. The paths are made up and no files are prepared, so the answers have
// to come from the text. An empty expected value means "no bundle" in the first table but "not
// refused" in the second. Each failing case prints its path where it has one.
struct PathCase {
  const char* path;
  std::optional<std::string> expected;
};

TEST(EnclosingApp, FindsTheBundleOnlyDirectlyAboveContentsResources) {
  // Dots and repeated slashes are resolved before the folders are compared, so
  // "Resources/bin/../TovrinHelper" counts as directly inside Resources. After that the two folder
  // names must match exactly, and the one above them must have the extension "app", in lower case.
  const PathCase cases[] = {
      {"/Applications/Tovrin.app/Contents/Resources/TovrinHelper", "/Applications/Tovrin.app"},
      {"/A/Tovrin.app/Contents/Resources/./TovrinHelper", "/A/Tovrin.app"},
      {"/A/Tovrin.app/Contents/Resources/bin/../TovrinHelper", "/A/Tovrin.app"},
      {"//A//Tovrin.app/Contents/Resources/TovrinHelper", "/A/Tovrin.app"},
      {"/A/Tovrin.app/Contents/Resources/bin/TovrinHelper", std::nullopt},  // one level too deep
      {"/A/Tovrin.app/Contents/Resources2/TovrinHelper", std::nullopt},
      {"/A/Tovrin.app/contents/Resources/TovrinHelper", std::nullopt},  // case matters
      {"/A/Tovrin.App/Contents/Resources/TovrinHelper", std::nullopt},
      {"/A/Tovrin/Contents/Resources/TovrinHelper", std::nullopt},
      {"/A/Tovrin.app.old/Contents/Resources/TovrinHelper", std::nullopt},
      {"/Contents/Resources/TovrinHelper", std::nullopt},
      {"/work/build/helper/TovrinHelper", std::nullopt},
      {"/", std::nullopt},
  };
  for (const PathCase& c : cases) EXPECT_EQ(enclosingApp(c.path), c.expected) << c.path;
}

TEST(AppIconRefusal, AcceptsOnlyFilesInsideTheBundlesResources) {
  const std::string app = "/A/Tovrin.app";
  // Made into a string once so that the table's optional strings can hold it.
  const std::string refused(foreignIconMessage);
  // The path is resolved first and compared afterwards: "app-icons/../blue.png" stays inside and
  // passes, "Resources/../Info.plist" becomes "Contents/Info.plist" and is refused. The comparison
  // must end at a slash, or "Resources2" would pass as "Resources". The folder itself is no icon,
  // whether written with a trailing slash, a dot or neither.
  const PathCase cases[] = {
      {"/A/Tovrin.app/Contents/Resources/app-icons/blue.png", std::nullopt},
      {"/A/Tovrin.app/Contents/Resources/./app-icons/blue.png", std::nullopt},
      {"/A/Tovrin.app/Contents/Resources/sub/deeper/icon.png", std::nullopt},
      {"/A/Tovrin.app/Contents/Resources/app-icons/../blue.png", std::nullopt},
      {"/A/Tovrin.app/Contents/Resources/../Info.plist", refused},
      {"/A/Tovrin.app/Contents/Resources/app-icons/../../../Other.app/Contents/Resources/x.png",
       refused},
      {"/A/Tovrin.app/Contents/Resources/../../../../etc/passwd", refused},
      {"/A/Other.app/Contents/Resources/blue.png", refused},
      {"/A/Tovrin.app/Contents/Resources2/blue.png", refused},  // prefix trap
      {"/A/Tovrin.app2/Contents/Resources/blue.png", refused},
      {"/A/Tovrin.app/Contents/Resources", refused},  // the folder itself
      {"/A/Tovrin.app/Contents/Resources/", refused},
      {"/A/Tovrin.app/Contents/Resources/.", refused},
      {"/A/Tovrin.app/Contents/blue.png", refused},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(appIconRefusal(std::string(c.path), app), c.expected) << c.path;
  EXPECT_EQ(appIconRefusal(std::nullopt, app), std::nullopt) << "removing is always allowed";
}

TEST(FilePaths, StandardisingRemovesDotsAndRepeatedSlashes) {
  // In "/a/./b/../c/" the dot goes, ".." cancels b and the last slash is dropped, leaving "/a/c".
  // A ".." at the root has nothing to cancel and stays at the root.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/./b/../c/", "/a/c"}, {"/..", "/"}, {"/../../a", "/a"},       {"//a//b", "/a/b"},
      {"/a/b/..", "/a"},        {"/", "/"},   {"/a/..b/c", "/a/..b/c"},  // a name that starts with
                                                                         // dots is a name
  };
  for (auto [path, expected] : cases) EXPECT_EQ(standardizedPath(path), expected) << path;
  EXPECT_EQ(pathExtension("/A/Tovrin.app"), "app");
  // A leading dot begins the name and does not start an extension. In the next case the last dot
  // counts, so "gz" and not "tar.gz".
  EXPECT_EQ(pathExtension("/A/.app"), "");
  EXPECT_EQ(pathExtension("/A/archive.tar.gz"), "gz");
}

TEST(Utf8Repair, KeepsValidTextAndReplacesEachIllFormedSequence) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string fffd = "\xEF\xBF\xBD";
  // A sequence that starts well but is cut short becomes one replacement: E2 82 gives one. When
  // the second byte is already out of range, the first stands alone and each later byte is judged
  // anew. ED allows 80 to 9F next, so ED A0 80 gives three; F4 allows up to 8F, so F4 90 80 80
  // gives four.
  const std::pair<std::string, std::string> cases[] = {
      {"/Apps/Tövrin \xE2\x82\xAC.app", "/Apps/Tövrin \xE2\x82\xAC.app"},
      {"a\x80z", "a" + fffd + "z"},                     // lone continuation byte
      {"a\xE2\x82", "a" + fffd},                        // cut short at the end
      {"a\xE2\x82z", "a" + fffd + "z"},                 // cut short before a letter
      {"\xC0\xAF", fffd + fffd},                        // overlong "/"
      {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},         // four bytes, valid
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(replaceInvalidUTF8(bytes), expected);
}

TEST(AppIconLine, SuccessAndFailureShapes) {
  EXPECT_EQ(appIconLine(7, "/A/Tovrin.app", std::nullopt),
            R"({"type":"appIcon","id":7,"ok":true,"app":"/A/Tovrin.app","error":null})");
  // The id is returned as it came, negative ones included, and an unknown app is a JSON null, not
  // an empty string.
  EXPECT_EQ(appIconLine(-2, std::nullopt, std::string(notInsideAppMessage)),
            R"({"type":"appIcon","id":-2,"ok":false,"app":null,)"
            R"("error":"the helper is not inside an app"})");
  // The path holds a bare quote. The expected text is a raw string, so its backslash is a real
  // character: the escape that keeps the line valid JSON.
  EXPECT_EQ(appIconLine(3, "/A/Quote\"d.app", std::string(foreignIconMessage)),
            R"({"type":"appIcon","id":3,"ok":false,"app":"/A/Quote\"d.app",)"
            R"("error":"the icon is not one of the app's resources"})");
}

}  // namespace
}  // namespace tovrin::icon
