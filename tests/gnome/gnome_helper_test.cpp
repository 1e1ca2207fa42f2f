// The helper on a headless GNOME Shell through the Tovrin extension, end to end: real
// GTK windows, input through a RemoteDesktop session, the real helper binary.

#include "tests/gnome/gnome_shell.h"
#include "tests/gnome/remote_input.h"
#include "tests/gnome/screen_cast.h"
#include "tests/gnome/shell_extension.h"
#include "tests/support/wake_ups.h"
#ifdef TOVRIN_WAYLAND_TEST_CLIENT_PATH
#include "tests/sway/client_process.h"
#endif
#include "tests/support/helper_lines.h"
#include "tests/support/helper_queries.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// Polled requests take their ids from here, starting at 1001, clear of the small ids the tests
// write into their own requests.
int nextId = 1000;

// The pointer leads into `snapshot`, so it is good only while that object lives and is not
// assigned anew. With several windows of one process the first in the list is returned.
const json* windowOf(const json& snapshot, pid_t pid) {
  // On a const json, operator[] with a missing key is undefined, so a reply without a window list,
  // such as an error, has to be turned away first.
  if (!snapshot.contains("windows")) return nullptr;
  for (const json& window : snapshot["windows"]) {
    if (window["pid"] == pid) return &window;
  }
  return nullptr;
}

// The pid is captured by value, so the returned predicate stays usable after this function and its
// caller's temporaries are gone.
auto hasWindowOf(pid_t pid) {
  return [pid](const json& snapshot) { return windowOf(snapshot, pid) != nullptr; };
}

// Polls in the manner of snapshotUntil(). After the timeout it returns the last answer whatever
// its pid, so callers have to compare the pid themselves.
json frontmostUntil(HelperLines& helper, pid_t pid, double timeoutSeconds = 15.0) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
  json frontmost;
  do {
    frontmost = helper.request(R"({"type":"frontmost","id":)" + std::to_string(++nextId) + "}",
                               "frontmost");
    // `frontmost` is not const, so a reply without a pid gains a null one here; that equals no
    // process id and the loop goes on.
    if (frontmost["pid"] == pid) return frontmost;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return frontmost;
}

// Captures the pointer and not the text, so `type` must outlive the predicate; the string literals
// passed here do.
auto typed(const char* type) {
  return [type](const json& line) { return field(line, "type") == type; };
}

// What the common cases leave to each desktop: the application a window belongs to, and
// the strip the Shell keeps for itself.
TEST(GnomeHelper, SnapshotNamesTheWindowsApplicationAndHasTheTopBarAsTheDock) {
  TestWindow window("alpha");
  HelperLines helper;
  json snapshot = snapshotUntil(helper, hasWindowOf(window.pid()));
  const json* listed = windowOf(snapshot, window.pid());
  ASSERT_NE(listed, nullptr) << snapshot;
  EXPECT_EQ((*listed)["bundleId"], "com.tovrin.TestWindow");
  // The top bar's strip on the primary monitor.
  EXPECT_EQ(snapshot["dock"]["x"], 0);
  EXPECT_EQ(snapshot["dock"]["y"], 0);
  EXPECT_EQ(snapshot["dock"]["w"], 1920);
  EXPECT_GT(snapshot["dock"]["h"].get<double>(), 0);
}

#ifdef TOVRIN_WAYLAND_TEST_CLIENT_PATH
// Any client names its own window's application; bytes that are not UTF-8 lose the
// helper neither that window nor the others.
TEST(GnomeHelper, AWindowWhoseAppIdIsNotUTF8IsReportedWithTheOthers) {
  TestWindow gtk("beside");
  ClientProcess client({TOVRIN_WAYLAND_TEST_CLIENT_PATH},
                       {std::string("XDG_RUNTIME_DIR=") + std::getenv("XDG_RUNTIME_DIR"),
                        std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY")});
  ASSERT_EQ(client.command("map bad 300 200 bad\xff\xfeid"), "ok");
  HelperLines helper;
  json snapshot = snapshotUntil(helper, [&](const json& s) {
    return hasWindowOf(client.pid())(s) && hasWindowOf(gtk.pid())(s);
  });
  ASSERT_NE(windowOf(snapshot, client.pid()), nullptr) << snapshot;
  EXPECT_NE(windowOf(snapshot, gtk.pid()), nullptr) << snapshot;
  json info = helper.request(
      R"({"type":"appInfo","id":1,"pid":)" + std::to_string(client.pid()) + "}", "appInfo");
  EXPECT_TRUE(info["appName"].is_string()) << info;
}
#endif

// The displays are Mutter's DisplayConfig monitors: a new helper finds the same ids.
TEST(GnomeHelper, DisplayIdsStayTheSameForTheNextHelper) {
  json first;
  {
    HelperLines helper;
    first = helper.request(R"({"type":"displays","id":1})", "displays");
  }
  ASSERT_EQ(first["displays"].size(), 2u) << first;
  HelperLines again;
  json later = again.request(R"({"type":"displays","id":2})", "displays");
  ASSERT_EQ(later["displays"].size(), 2u);
  EXPECT_EQ(later["displays"][0]["id"], first["displays"][0]["id"]);
  EXPECT_EQ(later["displays"][1]["id"], first["displays"][1]["id"]);
}

TEST(GnomeHelper, InputTotalsAreExactForKeysClicksAndScrolls) {
  TestWindow window("input");
  HelperLines helper;
  json access = helper.request(R"({"type":"inputAccess","id":1})", "inputAccess");
  EXPECT_EQ(access["listen"], true);
  EXPECT_EQ(access["post"], true);
  // Written without waiting for an answer of its own; the ping sent after it supplies the reply to
  // wait for.
  helper.process().write(R"({"type":"setInputCounting","id":2,"on":true})"
                         "\n");
  helper.request(R"({"type":"ping","id":3})", "pong");
  RemoteInput input;
  ASSERT_TRUE(input.ready());
  // The extension starts counting once the helper's request reached it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Three taps of A and two of S make 5 keys, with Shift left out. The clicks make 2 left, 1 right
  // and 1 other, the middle one, and the scroll makes 3 steps.
  for (int i = 0; i < 3; ++i) input.tap(keyA);
  input.key(keyLeftShift, true);  // modifiers are not key presses
  input.tap(keyS);
  input.tap(keyS);
  input.key(keyLeftShift, false);
  input.click(buttonLeft);
  input.click(buttonLeft);
  input.click(buttonRight);
  input.click(buttonMiddle);
  input.scroll(3);
  input.settle();

  // Each input line carries only the counts since the one before, so they are added up: lines with
  // 2 and 3 keys give 5. It starts over from all lines seen at every call.
  auto total = [&](const char* key) {
    int sum = 0;
    for (const json& line : helper.seen()) {
      if (field(line, "type") == "input") sum += line[key].get<int>();
    }
    return sum;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits only until each sum has reached its expected value. Too high a sum also ends the loop
  // and is left for the exact comparisons below.
  while (std::chrono::steady_clock::now() < deadline &&
         (total("keys") < 5 || total("left") < 2 || total("right") < 1 || total("other") < 1 ||
          total("scrolls") < 3)) {
    helper.collect(0.2);
  }
  helper.collect(1.0);  // nothing more may come
  EXPECT_EQ(total("keys"), 5);
  EXPECT_EQ(total("left"), 2);
  EXPECT_EQ(total("right"), 1);
  EXPECT_EQ(total("other"), 1);
  EXPECT_EQ(total("scrolls"), 3);
}

// Keys typed into a password entry are never counted; the same keys in an ordinary
// entry of the same window are.
TEST(GnomeHelper, KeysTypedIntoAPasswordEntryAreNotCounted) {
  RemoteInput input;
  ASSERT_TRUE(input.ready());
  for (int i = 0; i < 50 && overviewShown(); ++i) {
    input.tap(keyEscape);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  TestWindow window("password");
  HelperLines helper;
  ASSERT_TRUE(window.command("present"));
  ASSERT_EQ(frontmostUntil(helper, window.pid())["pid"], window.pid());
  helper.process().write(R"({"type":"setInputCounting","on":true})"
                         "\n");
  helper.request(R"({"type":"ping","id":1})", "pong");
  auto keys = [&] {
    int sum = 0;
    for (const json& line : helper.seen()) {
      if (field(line, "type") == "input") sum += line["keys"].get<int>();
    }
    return sum;
  };
  auto typeInto = [&](const char* entry, int expected) {
    ASSERT_TRUE(window.command(entry));
    // The entry tells the Shell its purpose after it took the focus.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) input.tap(keyA);
    input.settle();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && keys() < expected) helper.collect(0.2);
    helper.collect(0.5);  // nothing more may come
    EXPECT_EQ(keys(), expected) << entry;
  };
  typeInto("password", 0);
  typeInto("plain", 3);
  typeInto("password", 3);
}

// A screen cast is capture from the check after it started to the check after it
// stopped, one line each way.
TEST(GnomeHelper, AScreenCastIsReportedAsCaptureWhileItRuns) {
  HelperLines helper;
  auto capture = [](bool value) {
    return [value](const json& line) {
      return field(line, "type") == "screenCapture" && field(line, "value") == value;
    };
  };
  ASSERT_FALSE(helper.waitFor(capture(false)).is_null());
  ScreenCast cast;
  ASSERT_TRUE(cast.running());
  // Checks come with every snapshot and once a second besides.
  EXPECT_FALSE(helper.waitFor(capture(true), 5.0).is_null());
  helper.request(R"({"type":"snapshot","id":1})", "snapshot");
  cast.stop();
  EXPECT_FALSE(helper.waitFor(capture(false), 5.0).is_null());
  helper.request(R"({"type":"snapshot","id":2})", "snapshot");
  helper.collect(1.5);
  EXPECT_EQ(helper.count(typed("screenCapture")), 3);
}

TEST(GnomeHelper, OnlyTheRegisteredHelperIsAnswered) {
  EXPECT_EQ(callExtensionFromTest("GetPrivateSocket"), "org.freedesktop.DBus.Error.AccessDenied");
  // What the helper is told is not served on the session bus at all.
  EXPECT_EQ(callExtensionFromTest("GetState"), "org.freedesktop.DBus.Error.UnknownMethod");
  EXPECT_EQ(callExtensionFromTest("Subscribe"), "org.freedesktop.DBus.Error.UnknownMethod");

  // The same program at another path is someone else.
  const std::string copy = testShellState() + "/OtherHelper";
  std::filesystem::copy_file(TOVRIN_HELPER_PATH, copy,
                             std::filesystem::copy_options::overwrite_existing);
  HelperOptions options;
  options.program = copy;
  HelperLines stranger(options);
  json error = stranger.request(R"({"type":"snapshot","id":1})", "error");
  EXPECT_EQ(error["message"], "window list unavailable");
  json displays = stranger.request(R"({"type":"displays","id":2})", "displays");
  EXPECT_TRUE(displays["displays"].empty());
  stranger.process().write(R"({"type":"quit"})"
                           "\n");
  EXPECT_NE(stranger.process().readStderr().find("does not answer this helper"), std::string::npos);
}

// The build's helper and its bundle's copy are both registered; another registered
// beside them is answered until it is removed, and they stay answered.
TEST(GnomeHelper, EveryRegisteredHelperIsAnsweredUntilItIsRemoved) {
  auto answered = [](const std::string& program) {
    HelperOptions options;
    options.program = program;
    HelperLines helper(options);
    return helper.request(R"({"type":"inputAccess","id":1})", "inputAccess")["listen"] == true;
  };
  const std::filesystem::path built = TOVRIN_HELPER_PATH;
  const std::filesystem::path bundled =
      built.parent_path().parent_path() / "Tovrin.app/Contents/Resources/TovrinHelper";
  ASSERT_TRUE(std::filesystem::exists(bundled));
  EXPECT_TRUE(answered(bundled));

  const std::string other = testShellState() + "/RegisteredHelper";
  std::filesystem::copy_file(built, other, std::filesystem::copy_options::overwrite_existing);
  const std::string script =
      std::string("bash '") + TOVRIN_SOURCE_DIR + "/scripts/install-gnome-extension.sh' ";
  ASSERT_EQ(std::system((script + "'" + other + "' >/dev/null").c_str()), 0);
  EXPECT_TRUE(answered(other));
  ASSERT_EQ(std::system((script + "--remove '" + other + "' >/dev/null").c_str()), 0);
  EXPECT_FALSE(answered(other));
  EXPECT_TRUE(answered(built));
  EXPECT_TRUE(answered(bundled));
  // Installed again for the Shell that runs, which loads it at its next start.
  std::optional<LoadedExtension> loaded = loadedExtension();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(installedEntryFile(*loaded), entryFileFor(loaded->shellMajor));
}

TEST(GnomeHelper, WithoutTheExtensionAnswersAsWithoutADesktopAndSaysHowToInstallIt) {
  HelperOptions options;
  // No test creates a socket at this path, so the helper meets a missing session bus and not a bus
  // that merely lacks the extension.
  options.environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + testShellState() + "/no-bus"};
  HelperLines helper(options);
  json error = helper.request(R"({"type":"snapshot","id":1})", "error");
  EXPECT_EQ(error["message"], "window list unavailable");
  helper.process().write(R"({"type":"quit"})"
                         "\n");
  std::string diagnostics = helper.process().readStderr();
  EXPECT_NE(diagnostics.find("install-gnome-extension.sh"), std::string::npos) << diagnostics;
}

// A session bus that takes the connection and never answers: the helper starts, answers
// and counts within its bounds, as without the extension.
TEST(GnomeHelper, ASessionBusThatNeverAnswersHoldsUpNothing) {
  const std::string path = testShellState() + "/silent-bus";
  ::unlink(path.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 64), 0);

  HelperOptions options;
  options.arguments = {"--resync-ms=500"};
  options.environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + path, "TOVRIN_BACKEND=gnome"};
  HelperLines helper(options);
  // sd-bus alone waits 90 s for a bus to authenticate.
  EXPECT_EQ(helper.request(R"({"type":"snapshot","id":1})", "error", 10.0)["message"],
            "window list unavailable");
  EXPECT_EQ(helper.request(R"({"type":"inputAccess","id":2})", "inputAccess", 10.0)["listen"],
            false);
  helper.process().write(R"({"type":"setInputCounting","on":true})"
                         "\n");
  EXPECT_EQ(helper.request(R"({"type":"ping","id":3})", "pong", 10.0)["id"], 3);
  helper.collect(1.0);  // samples ask the idle time of the bus
  EXPECT_EQ(helper.request(R"({"type":"ping","id":4})", "pong", 10.0)["id"], 4);
  ::close(listener);
}

// Last: the Shell it leaves behind is a new one.
// Idle, the helper wakes for its check once a second; a tick reads the mirror the
// extension's signals keep, with no call of its own to wait for (which would make two
// wake-ups of every tick).
TEST(GnomeHelper, IdleTicksWaitOnNoCall) {
  HelperLines helper;
  EXPECT_EQ(helper.request(R"({"type":"ping","id":1})", "pong")["id"], 1);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past the start-up work
  const pid_t pid = helper.process().pid();
  // The count runs from the thread's start, so only the difference between two readings tells
  // about the idle stretch.
  const long before = mainThreadWakeUps(pid);
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const long wakeUps = mainThreadWakeUps(pid) - before;
  // One wake-up a second gives about 6 in six seconds, two a tick about 12; the limit of 10 lies
  // between them and leaves room for a few stray ones.
  EXPECT_LT(wakeUps, 10) << "about 6 expected";
}

// Counting with nobody typing, the input thread wakes for its samples alone: Mutter's
// idle time is asked without waiting for the answer, which the next sample reads.
TEST(GnomeHelper, CountingSamplesWaitOnNoIdleTimeCall) {
  HelperLines helper;
  helper.process().write("{\"type\":\"setInputCounting\",\"on\":true}\n");
  EXPECT_EQ(helper.request(R"({"type":"ping","id":1})", "pong")["id"], 1);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // at the idle rate by now
  const pid_t pid = helper.process().pid();
  const long before = threadWakeUps(pid, "tovrin-input");
  // A negative reading stops the test here, because the difference taken from it below would mean
  // nothing.
  ASSERT_GE(before, 0) << "the input thread runs while counting";
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const long wakeUps = threadWakeUps(pid, "tovrin-input") - before;
  // A hundred samples; a call waited for every half second makes twenty more.
  EXPECT_LT(wakeUps, 110) << "about 100 expected";
  // Shows that the helper still answers after the quiet stretch, so the low count is not that of a
  // process that hangs.
  EXPECT_EQ(helper.request(R"({"type":"ping","id":2})", "pong")["id"], 2);
}

// Windows and activations after a restart are the common cases'; here, what a new Shell
// tells of the displays and the counts.
TEST(GnomeHelper, TheShellRestartedUnderTheHelper) {
  HelperLines helper;
  helper.process().write(R"({"type":"setInputCounting","on":true})"
                         "\n");
  ASSERT_TRUE(helper.waitForDesktop());
  {
    RemoteInput input;
    ASSERT_TRUE(input.ready());
    input.tap(keyA);
    input.settle();
  }
  ASSERT_FALSE(helper.waitFor(typed("input"), 10.0).is_null());
  ASSERT_TRUE(restartTestShell());
  ASSERT_TRUE(helper.waitForDesktop(20.0));
  json displays = helper.request(R"({"type":"displays","id":1})", "displays");
  EXPECT_EQ(displays["displays"].size(), 2u);

  // The new Shell counts for the helper again, and its counts go on from the old ones.
  // The Escape that took the new Shell out of its overview may be counted; its line goes
  // first.
  helper.collect(1.0);
  const std::size_t from = helper.seen().size();
  RemoteInput input;
  ASSERT_TRUE(input.ready());
  for (int i = 0; i < 3; ++i) input.tap(keyA);
  input.settle();
  auto keys = [&] {
    int sum = 0;
    for (std::size_t i = from; i < helper.seen().size(); ++i) {
      if (field(helper.seen()[i], "type") == "input") sum += helper.seen()[i]["keys"].get<int>();
    }
    return sum;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && keys() < 3) helper.collect(0.2);
  helper.collect(1.0);
  EXPECT_EQ(keys(), 3);
}

}  // namespace
}  // namespace tovrin::testing
