// The plug-in's Linux platform for real, and the contract with the helper: what the
// helper's suite writer and notification poster produce, the plug-in reads.

#include "docktile/platform/linux/dbus_notification_center.h"
#include "docktile/platform/linux/directory_workspace_icons.h"
#include "docktile/platform/linux/xdg_defaults_reader.h"
#include "helper/platform/shared/linux/dbus_notifications.h"
#include "helper/platform/shared/linux/xdg_defaults.h"
#include "shared/desktop_key_file.h"
#include "tests/icon/support/scratch_home.h"
#include "tests/icon/support/session_bus.h"
#include "tests/icon/support/test_bundle.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-event.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

namespace tovrin::docktile {
namespace {

namespace fs = std::filesystem;

// An absent key and a text that is refused as a whole both give nullopt. Spaces around the key and
// the value are dropped, so a leading space has to be written as `\s`: the file text `\sa\\b` is
// read as a space, `a`, one backslash and `b`.
TEST(KeyFileReader, FindsTheFirstValueOfTheGroup) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"[s]\ncolour=blue\n", "blue"},
      {"# note\n[other]\ncolour=red\n[s]\n colour = green \n", "green"},
      {"[s]\ncolour=\\sa\\\\b\n", " a\\b"},
      {"[s]\ncolour=blue\n[t]\n[s]\ncolour=red\n", "blue"},
      {"[s]\nsize=big\n", std::nullopt},
      {"colour=blue\n", std::nullopt},                // no group: not a key file
      {"[s]\ncolour=blue\nrubbish\n", std::nullopt},  // foreign anywhere means foreign
      {"{\"colour\":\"blue\"}", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(keyFileValue(text, "s", "colour"), expected) << text;
}

TEST(XdgDefaultsReader, ReadsWhatTheHelperWrites) {
  tovrin::testing::ScratchHome home;
  XdgDefaultsReader reader;
  // The suite is opened before its file exists and the same object is used to the end, so each
  // read has to see the file as it is at that moment.
  auto suite = reader.openSuite("com.tovrin.desktop.docktile");
  ASSERT_TRUE(suite);
  EXPECT_EQ(suite->stringForKey("colour"), std::nullopt) << "no file yet";

  platform::XdgDefaults writer;
  ASSERT_TRUE(writer.openSuite("com.tovrin.desktop.docktile")->setString("colour", "orange"));
  EXPECT_EQ(suite->stringForKey("colour"), "orange");

  // The temporary stream truncates the helper's file and is closed at the end of the statement, so
  // the garbage is on disk before the next read.
  std::ofstream(home.configFolder() + "/com.tovrin.desktop.docktile.conf") << "\x89PNG garbage";
  EXPECT_EQ(suite->stringForKey("colour"), std::nullopt);
  // A name that would lead out of the configuration folder gets no suite at all.
  EXPECT_EQ(reader.openSuite("../x"), nullptr);
}

TEST(DirectoryWorkspaceIcons, TheFoldersCustomIconElseTheGenericOne) {
  tovrin::testing::ScratchHome home;
  const std::string folder = home.root() + "/Tovrin.app";
  fs::create_directories(folder);
  DirectoryWorkspaceIcons icons;
  EXPECT_EQ(icons.iconForFile(folder), genericApplicationIcon());

  // Width and height differ, so the check on the width would notice if they were swapped.
  tovrin::testing::writeSolidPng(home.root() + "/pink.png", 4, 2, 0xFF375FFF);
  std::ofstream(folder + "/.directory") << "[Desktop Entry]\nIcon=" << home.root() << "/pink.png\n";
  ImageRef custom = icons.iconForFile(folder);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->width, 4u);
  EXPECT_EQ(custom->rgba[0], 0xFF);

  // The same `icons` object has just returned the pink picture, so this also shows that the
  // earlier answer is not kept once the file changes.
  std::ofstream(folder + "/.directory") << "[Desktop Entry]\nIcon=folder-pink\n";
  EXPECT_EQ(icons.iconForFile(folder), genericApplicationIcon()) << "theme names are not looked up";
}

// Runs the thread's default loop until `done` or the timeout.
bool runLoopUntil(const bool& done, double seconds) {
  // sd_event_default hands out the calling thread's one default loop and adds a reference, which
  // is dropped below. Each sd_event_run waits at most 50000 microseconds, so `done` and the
  // deadline are looked at again about every 50 ms even when nothing arrives.
  sd_event* loop = nullptr;
  sd_event_default(&loop);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done && std::chrono::steady_clock::now() < deadline) sd_event_run(loop, 50000);
  sd_event_unref(loop);
  return done;
}

TEST(DBusNotificationCenter, DeliversTheHelpersAnnouncementsUntilRemoved) {
  tovrin::testing::ScratchHome home;
  // The bus is built on the scratch home and has to be there before the center, which is then also
  // destroyed before the bus.
  tovrin::testing::SessionBus bus(home);
  DBusNotificationCenter center;
  std::vector<std::optional<std::string>> received;
  bool done = false;
  auto token = center.addObserver("com.tovrin.desktop.appIconChanged",
                                  [&](const std::optional<std::string>& object) {
                                    received.push_back(object);
                                    done = true;
                                  });
  platform::DBusNotifications helperSide;
  helperSide.post("com.tovrin.desktop.appIconChanged", "graphite");
  // The loop runs on this thread until the callback sets `done`; five seconds is only the limit
  // for a failure.
  ASSERT_TRUE(runLoopUntil(done, 5));
  EXPECT_EQ(received, (std::vector<std::optional<std::string>>{"graphite"}));

  center.removeObserver(*token);
  // Without this reset the loop would return true at once because of the first delivery.
  done = false;
  helperSide.post("com.tovrin.desktop.appIconChanged", "red");
  // That nothing arrives can only be shown by waiting, so a passing run spends the full 0.3
  // seconds here.
  EXPECT_FALSE(runLoopUntil(done, 0.3));
  EXPECT_EQ(received.size(), 1u);
}

TEST(DBusNotificationCenter, WithoutABusObservingQuietlyGetsNothing) {
  tovrin::testing::ScratchHome home;  // its bus address leads nowhere
  DBusNotificationCenter center;
  auto token = center.addObserver("com.tovrin.desktop.appIconChanged", [](const auto&) {});
  // A token is given even without a connection, so callers can remove the observer in the same way
  // in both cases.
  ASSERT_TRUE(token);
  center.removeObserver(*token);
}

TEST(DBusNotificationCenter, ABusThatNeverAnswersHoldsTheMainThreadOnlyBriefly) {
  tovrin::testing::ScratchHome home;
  const std::string path = home.runtimeFolder() + "/silent-bus";
  // The socket listens but nothing ever accepts or answers: a client can connect through the
  // backlog and then waits for a reply that does not come.
  int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // std::string::copy adds no terminator; the zeroed struct and the byte held back supply it.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 8), 0);
  home.setEnvironment("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);

  // Observing runs on a thread of its own so that this one can time it.
  auto observed = std::async(std::launch::async, [] {
    DBusNotificationCenter center;
    center.addObserver("com.tovrin.desktop.appIconChanged", [](const auto&) {});
  });
  EXPECT_EQ(observed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Waits before closing the socket, because closing it would end the connection under a call that
  // is still using it.
  observed.wait();
  ::close(silent);
}

}  // namespace
}  // namespace tovrin::docktile
