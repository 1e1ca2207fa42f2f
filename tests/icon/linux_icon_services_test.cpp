// The Linux stand-ins for real: key files, the suite file, the ".directory" icon, PNG
// decoding and the session-bus signal, each in a scratch home.

#include "helper/platform/shared/linux/dbus_notifications.h"
#include "helper/platform/shared/linux/directory_icon_service.h"
#include "helper/platform/shared/linux/xdg_defaults.h"
#include "shared/desktop_key_file.h"
#include "tests/icon/support/scratch_home.h"
#include "tests/icon/support/session_bus.h"
#include "tests/icon/support/signal_listener.h"
#include "tests/icon/support/test_bundle.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace tovrin::platform {
namespace {

namespace fs = std::filesystem;

// Exercises the Linux services against real files and a real bus, working from the bottom up: the
// key-file editor, then the suite and ".directory" icon that store their values in such files,
// then the signal that announces a change. Each fixture owns a scratch home, and the services find
// their folders and bus through the environment it sets. Much of it concerns what must stay as it
// was: other keys, comments, foreign files and links. contentsOf and write bypass the services, so
// the tests see the exact bytes.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next line runs. Existing content is replaced, but a missing folder is not created.
void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(DesktopKeyFile, EditsKeepEveryOtherLine) {
  // Two groups have an Icon key, so an edit that looked for the key alone could change the wrong
  // one.
  const std::string text =
      "# kept\n[Desktop Entry]\nName=Tovrin\nIcon=old.png\n\n[Other]\nIcon=theirs\n";
  auto file = DesktopKeyFile::parse(text);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->value("Desktop Entry", "Icon"), "old.png");
  file->setValue("Desktop Entry", "Icon", "/new icon.png");
  EXPECT_EQ(file->text(),
            "# kept\n[Desktop Entry]\nName=Tovrin\nIcon=/new icon.png\n\n[Other]\nIcon=theirs\n");
  // The result tells whether there was a key to remove. Its whole line goes, while the blank line
  // after it stays.
  EXPECT_TRUE(file->remove("Desktop Entry", "Icon"));
  EXPECT_EQ(file->text(), "# kept\n[Desktop Entry]\nName=Tovrin\n\n[Other]\nIcon=theirs\n");
  // A group that does not exist yet is added at the end, after a blank line.
  file->setValue("Fresh", "colour", "blue");
  EXPECT_EQ(
      file->text(),
      "# kept\n[Desktop Entry]\nName=Tovrin\n\n[Other]\nIcon=theirs\n\n[Fresh]\ncolour=blue\n");
}

TEST(DesktopKeyFile, ValuesCannotInjectLines) {
  // Empty text is a valid file without groups, which lets a new file be built the same way as an
  // edited one.
  auto file = DesktopKeyFile::parse("");
  ASSERT_TRUE(file);
  // The leading space is written as \s, the newline as \n and the backslash doubled. The second
  // "Icon=" thus stays inside the first value and does not become a line of its own; reading turns
  // the escapes back.
  file->setValue("Desktop Entry", "Icon", " /a\nIcon=/etc/x\\y");
  EXPECT_EQ(file->text(), "[Desktop Entry]\nIcon=\\s/a\\nIcon=/etc/x\\\\y\n");
  auto reread = DesktopKeyFile::parse(file->text());
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->value("Desktop Entry", "Icon"), " /a\nIcon=/etc/x\\y");
}

TEST(DesktopKeyFile, ForeignTextIsRefused) {
  // In order: a key before any group, JSON, a group header left open, a line without an equals
  // sign, and a group without a name.
  for (const char* text : {"colour=blue\n", "{\"colour\":\"blue\"}", "[Group\nkey=value\n",
                           "[Group]\njust words\n", "[]\n"}) {
    EXPECT_FALSE(DesktopKeyFile::parse(text)) << text;
  }
  // The length is passed because a plain C string would end at the NUL, after "k=v", and the
  // refusal would not be tested.
  EXPECT_FALSE(DesktopKeyFile::parse(std::string("[G]\nk=v\0w\n", 11)));
  // Windows line ends, comments before the first group and spaces around the equals sign are
  // accepted.
  EXPECT_TRUE(DesktopKeyFile::parse("\r\n# only a comment\r\n[G]\r\n k = v \r\n"));
}

class XdgDefaultsTest : public ::testing::Test {
 protected:
  testing::ScratchHome home;
  XdgDefaults defaults;
  std::string suiteFile() { return home.configFolder() + "/com.tovrin.desktop.docktile.conf"; }
  bool setColour(const std::string& colour) {
    // The suite is opened anew for each colour, so a change works on what the file holds at that
    // moment. Failing to open and failing to write both come back as false.
    auto suite = defaults.openSuite("com.tovrin.desktop.docktile");
    return suite && suite->setString("colour", colour);
  }
};

TEST_F(XdgDefaultsTest, CreatesTheSuiteFileAndKeepsItsOtherKeys) {
  ASSERT_TRUE(setColour("blue"));
  EXPECT_EQ(contentsOf(suiteFile()), "[com.tovrin.desktop.docktile]\ncolour=blue\n");
  // The mask drops the type bits and keeps the permissions, which must be exactly 0600: the owner
  // reads and writes, nobody else does either.
  EXPECT_EQ(fs::status(suiteFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  write(suiteFile(),
        "# by hand\n[com.tovrin.desktop.docktile]\nsize=large\ncolour=blue\n[x]\ny=z\n");
  ASSERT_TRUE(setColour("green"));
  EXPECT_EQ(contentsOf(suiteFile()),
            "# by hand\n[com.tovrin.desktop.docktile]\nsize=large\ncolour=green\n[x]\ny=z\n");
  // Anything besides the suite file in the folder would be a temporary left over from writing.
  for (const auto& entry : fs::directory_iterator(home.configFolder())) {
    EXPECT_EQ(entry.path().filename(), "com.tovrin.desktop.docktile.conf") << "no temporary left";
  }
}

TEST_F(XdgDefaultsTest, AForeignOrUnreadableSuiteIsLeftAsItWas) {
  fs::create_directories(home.configFolder());
  write(suiteFile(), "{\"colour\":\"red\"}");
  EXPECT_FALSE(setColour("blue"));
  EXPECT_EQ(contentsOf(suiteFile()), "{\"colour\":\"red\"}");

  fs::remove(suiteFile());
  fs::create_directory(suiteFile());  // not a file at all
  EXPECT_FALSE(setColour("blue"));
  fs::remove(suiteFile());
  // The link must still be a link afterwards: renaming a new file over it would leave the target
  // alone but replace the link.
  fs::create_symlink("/etc/passwd", suiteFile());
  EXPECT_FALSE(setColour("blue"));
  EXPECT_TRUE(fs::is_symlink(suiteFile()));
}

TEST_F(XdgDefaultsTest, TheFolderComesFromTheEnvironment) {
  // defaults was constructed before this change, so the folder has to be looked up when a suite is
  // opened, not at construction.
  home.setEnvironment("XDG_CONFIG_HOME", home.root() + "/elsewhere");
  ASSERT_TRUE(setColour("red"));
  EXPECT_TRUE(fs::exists(home.root() + "/elsewhere/com.tovrin.desktop.docktile.conf"));

  // A relative value is ignored and the usual config folder is used. The earlier "red" went
  // elsewhere, so the file read below holds just this colour.
  home.setEnvironment("XDG_CONFIG_HOME", "relative/ignored");
  ASSERT_TRUE(setColour("pink"));
  EXPECT_EQ(contentsOf(suiteFile()), "[com.tovrin.desktop.docktile]\ncolour=pink\n");

  // A suite name becomes part of a file name, so one with a slash could lead out of the config
  // folder. Such names give no suite at all.
  for (const char* name : {"", ".", "..", "a/b", "../escape"}) {
    EXPECT_EQ(defaults.openSuite(name), nullptr) << name;
  }
}

class DirectoryIconTest : public ::testing::Test {
 protected:
  DirectoryIconTest() {
    fs::create_directories(folder);
    testing::writeSolidPng(picture, 8, 8, 0x0A84FFFF);
  }
  // home must come before the paths, since folder and picture start from its root and entry from
  // folder. The constructor's body runs after these members are ready, though it is written above
  // them.
  testing::ScratchHome home;
  DirectoryIconService icons;
  const std::string folder = home.root() + "/Tovrin.app";
  const std::string picture = home.root() + "/blue.png";
  const std::string entry = folder + "/.directory";
};

TEST_F(DirectoryIconTest, SetsAndRemovesTheIconKey) {
  auto image = icons.loadImage(picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 8u);
  ASSERT_TRUE(icons.setFolderIcon(&*image, folder));
  EXPECT_EQ(contentsOf(entry), "[Desktop Entry]\nIcon=" + picture + "\n");
  // A null image asks for removal. The Icon key was the file's sole content, so the file goes with
  // it; a second removal finds nothing and still succeeds.
  ASSERT_TRUE(icons.setFolderIcon(nullptr, folder));
  EXPECT_FALSE(fs::exists(entry)) << "nothing else was in it";
  EXPECT_TRUE(icons.setFolderIcon(nullptr, folder)) << "no icon to remove is fine";

  // With other keys present the file survives the removal, and setting and removing the icon
  // brings back the same bytes.
  write(entry, "[Desktop Entry]\nComment=mine\n[Settings]\nViewMode=1\n");
  ASSERT_TRUE(icons.setFolderIcon(&*image, folder));
  ASSERT_TRUE(icons.setFolderIcon(nullptr, folder));
  EXPECT_EQ(contentsOf(entry), "[Desktop Entry]\nComment=mine\n[Settings]\nViewMode=1\n");
}

TEST_F(DirectoryIconTest, AForeignEntryOrALinkIsNotTouched) {
  auto image = icons.loadImage(picture);
  ASSERT_TRUE(image);
  write(entry, "not a key file\n");
  EXPECT_FALSE(icons.setFolderIcon(&*image, folder));
  EXPECT_EQ(contentsOf(entry), "not a key file\n");
  fs::remove(entry);
  // The target is a valid key file, so its content gives no cause to refuse; the link itself does.
  write(home.root() + "/target", "[Desktop Entry]\n");
  fs::create_symlink(home.root() + "/target", entry);
  EXPECT_FALSE(icons.setFolderIcon(&*image, folder));
  EXPECT_EQ(contentsOf(home.root() + "/target"), "[Desktop Entry]\n");
}

TEST_F(DirectoryIconTest, OnlyWholeDecodablePicturesLoad) {
  const std::string bytes = contentsOf(picture);
  // A PNG ends with a 12-byte IEND chunk, so cutting 20 bytes also takes 8 from the chunk before
  // it. The start still looks like a PNG, and just decoding to the end shows the damage.
  write(home.root() + "/cut.png", bytes.substr(0, bytes.size() - 20));
  write(home.root() + "/text.png", "hello");
  // This one is a whole, valid picture and is refused for its width of 5000.
  testing::writeSolidPng(home.root() + "/huge.png", 5000, 1, 0xFFFFFFFF);
  for (const char* name : {"/cut.png", "/text.png", "/huge.png", "/missing.png"}) {
    EXPECT_FALSE(icons.loadImage(home.root() + name)) << name;
  }
  EXPECT_EQ(icons.resolvedPath(folder + "/../blue.png"), picture);
  EXPECT_EQ(icons.resolvedPath(folder + "/missing"), std::nullopt);
}

TEST(DBusNotifications, NameSplitsIntoPathInterfaceAndMember) {
  // The last dot separates the member from the interface, and the interface with slashes for dots
  // gives the path.
  auto name = dbusSignalName("com.tovrin.desktop.appIconChanged");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->path, "/com/tovrin/desktop");
  EXPECT_EQ(name->interface, "com.tovrin.desktop");
  EXPECT_EQ(name->member, "appIconChanged");
  // Without a dot there is no interface, and a dot at either end leaves the interface or the
  // member empty.
  for (const char* bad : {"plain", ".leading", "trailing."})
    EXPECT_FALSE(dbusSignalName(bad)) << bad;
}

TEST(DBusNotifications, PostsASignalWithTheObjectAsItsArgument) {
  testing::ScratchHome home;
  testing::SessionBus bus(home);
  // Subscribed before the post, because a signal sent earlier would be lost to this listener.
  testing::SignalListener listener("com.tovrin.desktop", "appIconChanged");
  DBusNotifications notifications;
  notifications.post("com.tovrin.desktop.appIconChanged", "purple");
  auto signal = listener.next();
  ASSERT_TRUE(signal);
  EXPECT_EQ(signal->path, "/com/tovrin/desktop");
  EXPECT_EQ(signal->signature, "s");
  EXPECT_EQ(signal->argument, "purple");
}

TEST(DBusNotifications, WithoutABusPostingDoesNothing) {
  testing::ScratchHome home;  // its bus address leads nowhere
  DBusNotifications notifications;
  notifications.post("com.tovrin.desktop.appIconChanged", "purple");
  // The first post had an address that leads nowhere, the second has none. There is nothing to
  // compare: the test passes when both calls return without throwing.
  home.setEnvironment("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  notifications.post("com.tovrin.desktop.appIconChanged", "purple");
}

TEST(DBusNotifications, ABusThatNeverAnswersHoldsAPostOnlyBriefly) {
  testing::ScratchHome home;
  // A socket that takes connections into its backlog and never speaks.
  const std::string path = home.runtimeFolder() + "/silent-bus";
  // No accept is ever called on this socket. The kernel completes the connection from the backlog,
  // so the client gets through and then waits for an answer that does not come.
  int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most one byte less than the field is copied, and the zeroed struct supplies the terminator.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 8), 0);
  home.setEnvironment("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);

  DBusNotifications notifications;
  // The post runs on its own thread so that one that hangs is reported by the timed wait below.
  auto posted = std::async(std::launch::async, [&] {
    notifications.post("com.tovrin.desktop.appIconChanged", "purple");
  });
  EXPECT_EQ(posted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The lambda borrows notifications and its connection needs the silent socket, so the post must
  // be over before either goes away, even if the time limit was missed.
  posted.wait();
  ::close(silent);
}

}  // namespace
}  // namespace tovrin::platform
