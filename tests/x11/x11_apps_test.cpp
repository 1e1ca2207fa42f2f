// Application identities and the frontmost application through the real helper on the
// test desktop, with real clients coming, going and changing focus.

#include "tests/desktop/test_client_process.h"
#include "tests/support/helper_lines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tovrin::testing {
namespace {

using nlohmann::json;

bool isType(const json& line, const char* type) {
  return field(line, "type") == type;
}

bool about(const json& line, const char* type, pid_t pid) {
  return isType(line, type) && field(line, "pid") == pid;
}

json appInfo(HelperLines& helper, int id, pid_t pid) {
  return helper.request(
      R"({"type":"appInfo","id":)" + std::to_string(id) + R"(,"pid":)" + std::to_string(pid) + "}",
      "appInfo");
}

json frontmost(HelperLines& helper, int id) {
  return helper.request(R"({"type":"frontmost","id":)" + std::to_string(id) + "}", "frontmost");
}

// The window manager focuses each window it maps a moment after mapping it, passing
// through "no active window" each time: waits that out, reading what comes meanwhile.
void letFocusSettle(HelperLines& helper) {
  helper.waitFor([](const json&) { return false; }, 0.5);
}

// Whether the process has been announced as activated, by a line read already or to come.
bool activated(HelperLines& helper, pid_t pid) {
  auto match = [pid](const json& l) { return about(l, "appActivated", pid); };
  return helper.count(match) > 0 || !helper.waitFor(match).is_null();
}

TEST(X11Apps, ADeadActiveWindowNamesNoApplication) {
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  {
    TestClient focused;
    focused.map("gone 100 100 300 200");
    ASSERT_EQ(focused.command("activate gone"), "ok");
    ASSERT_FALSE(
        helper.waitFor([&](const json& l) { return about(l, "appActivated", focused.pid()); })
            .is_null());
    pid_t pid = focused.pid();
    focused.kill();
    ASSERT_FALSE(
        helper.waitFor([&](const json& l) { return about(l, "appTerminated", pid); }).is_null());
  }
  // A new client takes the dead client's range of window ids, and so the id the window
  // manager may still name as active.
  TestClient windowless;
  ASSERT_EQ(windowless.command("sync"), "ok");
  json front = frontmost(helper, 1);
  EXPECT_TRUE(front["pid"].is_null()) << front.dump();
  EXPECT_TRUE(front["appName"].is_null()) << front.dump();
  EXPECT_TRUE(front["bundleId"].is_null()) << front.dump();

  helper.collect(1.0);
  EXPECT_EQ(helper.count([&](const json& l) {
    return isType(l, "appActivated") &&
           (field(l, "pid") == windowless.pid() || field(l, "pid") == helper.process().pid());
  }),
            0);
}

TEST(X11Apps, ProcessesWithoutWindowsAreNotApplications) {
  HelperLines helper;
  TestClient windowless;
  for (pid_t pid : {pid_t{1}, windowless.pid(), helper.process().pid(), ::getpid()}) {
    json info = appInfo(helper, 1, pid);
    EXPECT_EQ(info["pid"], pid);
    EXPECT_TRUE(info["appName"].is_null()) << info.dump();
    EXPECT_TRUE(info["bundleId"].is_null()) << info.dump();
  }
  // Once it has owned a managed window it is one, and stays one after the window goes.
  windowless.map("w 100 100 200 100 class=TovrinOnce");
  ASSERT_FALSE(
      helper.waitFor([&](const json& l) { return about(l, "appLaunched", windowless.pid()); })
          .is_null());
  ASSERT_EQ(windowless.command("destroy w"), "ok");
  EXPECT_EQ(appInfo(helper, 2, windowless.pid())["appName"], "TovrinOnce");
}

TEST(X11Apps, TextsFromClassesAndProgramNamesAreValidUTF8) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tovrin-apps-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string program = (folder /
                               "sl\xFF"
                               "ep")
                                  .string();
  std::filesystem::copy_file(TOVRIN_TEST_CLIENT_PATH, program,
                             std::filesystem::copy_options::overwrite_existing);

  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  std::vector<std::pair<pid_t, std::string>> names;
  {
    TestClient cafe, sleeper(program);
    names = {{cafe.pid(), "Caf\u00E9"}, {sleeper.pid(), "sl\uFFFDep"}};
    cafe.map("c 100 100 300 200 class=Caf\xE9");
    sleeper.map("s 500 100 300 200 class=");
    letFocusSettle(helper);
    ASSERT_EQ(cafe.command("activate c"), "ok");
    ASSERT_TRUE(activated(helper, cafe.pid()));
    EXPECT_EQ(appInfo(helper, 1, cafe.pid())["appName"], "Caf\u00E9");
    EXPECT_EQ(appInfo(helper, 2, sleeper.pid())["appName"], "sl\uFFFDep");
    EXPECT_EQ(frontmost(helper, 3)["appName"], "Caf\u00E9");
    for (TestClient* client : {&cafe, &sleeper}) {
      pid_t pid = client->pid();
      client->kill();
      ASSERT_FALSE(
          helper.waitFor([&](const json& l) { return about(l, "appTerminated", pid); }).is_null());
    }
  }
  // Every line parsed (HelperLines fails the test on one that does not), and every line
  // about either client named it by the same text.
  for (const auto& named : names) {
    const pid_t pid = named.first;
    const std::string name = named.second;
    EXPECT_EQ(helper.count([&](const json& l) { return about(l, "appLaunched", pid); }), 1);
    EXPECT_EQ(helper.count([&](const json& l) { return about(l, "appTerminated", pid); }), 1);
    EXPECT_EQ(helper.count([&](const json& l) {
      return field(l, "pid") == pid && field(l, "appName") != name;
    }),
              0)
        << name;
  }
  std::filesystem::remove_all(folder);
}

// Classes are read whole, however long; one past the property bound is cut between
// characters (Latin-1, so each byte is one, two bytes in UTF-8).
TEST(X11Apps, LongWindowClassesAreReadWhole) {
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  const std::string longInstance(600, 'i');
  const std::string longClass = [] {
    std::string text;
    for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }();
  struct Case {
    std::string instance, wmClass, appName;
  } cases[] = {
      {longInstance, longClass, longClass},
      {"w", std::string(9000, '\xE9'),
       [] {
         std::string name;
         for (int i = 0; i < 8192 - 2; ++i) name += "\u00E9";
         return name;
       }()},
  };
  int id = 0;
  for (const Case& c : cases) {
    TestClient client;
    client.map(c.instance + " 100 100 300 200 class=" + c.wmClass);
    json info = appInfo(helper, ++id, client.pid());
    EXPECT_EQ(info["appName"], c.appName) << info["appName"].get<std::string>().size();
  }
}

TEST(X11Apps, AnApplicationKeepsOneIdentityWhateverItsWindowsAreCalled) {
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  pid_t pid = 0;
  {
    TestClient client;
    pid = client.pid();
    client.map("main 100 100 300 200 class=Appa");
    for (int i = 0; i < 4; ++i)
      client.map("tool" + std::to_string(i) + " " + std::to_string(450 + 60 * i) +
                 " 100 200 150 class=Toplevel");
    letFocusSettle(helper);
    ASSERT_EQ(client.command("activate tool2"), "ok");
    ASSERT_TRUE(activated(helper, pid));
    EXPECT_EQ(appInfo(helper, 1, pid)["appName"], "Appa");
    EXPECT_EQ(frontmost(helper, 2)["appName"], "Appa");
    client.kill();
    ASSERT_FALSE(
        helper.waitFor([&](const json& l) { return about(l, "appTerminated", pid); }).is_null());
  }
  for (const char* type : {"appLaunched", "appActivated", "appTerminated"}) {
    EXPECT_EQ(helper.count([&](const json& l) { return about(l, type, pid); }), 1) << type;
    EXPECT_EQ(helper.count([&](const json& l) {
      return about(l, type, pid) && field(l, "appName") == "Appa";
    }),
              1)
        << type;
  }
}

TEST(X11Apps, ReturningAfterALastingSpellWithoutAnActiveWindowIsAnActivation) {
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  TestClient client;
  client.map("only 100 100 300 200");
  client.map("other 500 100 300 200");
  ASSERT_EQ(client.command("activate only"), "ok");
  ASSERT_FALSE(helper.waitFor([&](const json& l) { return about(l, "appActivated", client.pid()); })
                   .is_null());
  // Between two windows of one application: no new activation.
  ASSERT_EQ(client.command("activate other"), "ok");
  ASSERT_EQ(client.command("activate only"), "ok");
  helper.collect(0.3);
  EXPECT_EQ(helper.count([&](const json& l) { return about(l, "appActivated", client.pid()); }), 1);

  // Once the host has been told there is none, and once none has lasted.
  ASSERT_EQ(client.command("minimize other"), "ok");
  ASSERT_EQ(client.command("minimize only"), "ok");
  EXPECT_TRUE(frontmost(helper, 1)["pid"].is_null());
  ASSERT_EQ(client.command("activate only"), "ok");
  EXPECT_FALSE(helper.waitFor([&](const json& l) { return about(l, "appActivated", client.pid()); })
                   .is_null());

  ASSERT_EQ(client.command("minimize only"), "ok");
  helper.collect(1.5);
  ASSERT_EQ(client.command("activate only"), "ok");
  EXPECT_FALSE(helper.waitFor([&](const json& l) { return about(l, "appActivated", client.pid()); })
                   .is_null());
}

}  // namespace
}  // namespace tovrin::testing

namespace tovrin::testing {
namespace {

long residentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Sends `count` appInfo commands for pids spread over the pid space, in rounds, and
// reads every reply.
void askAboutPids(HelperProcess& helper, int count, int& nextPid) {
  constexpr int round = 2000;
  for (int sent = 0; sent < count; sent += round) {
    std::string commands;
    for (int i = 0; i < round; ++i) {
      nextPid = nextPid % 4000000 + 7919;  // mostly pids no process has
      commands += R"({"type":"appInfo","id":1,"pid":)" + std::to_string(nextPid) + "}\n";
    }
    helper.write(commands);
    for (int i = 0; i < round; ++i) ASSERT_TRUE(helper.readReply(30.0)) << "reply " << sent + i;
  }
}

TEST(X11Apps, AskingAboutManyPidsDoesNotGrowMemory) {
  // Under AddressSanitizer freed memory would wait in quarantine and count as resident.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  HelperOptions options;
  options.environment = {std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                         ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
  HelperProcess helper(options);
  ASSERT_TRUE(helper.readLine(10.0));  // hello
  TestClient client;
  for (int i = 0; i < 20; ++i)
    client.map(std::string("w").append(std::to_string(i)) + " " + std::to_string(20 * i) +
               " 100 100 100");
  int nextPid = 1;
  askAboutPids(helper, 2000, nextPid);
  long before = residentKilobytes(helper.pid());
  askAboutPids(helper, 300000, nextPid);
  long after = residentKilobytes(helper.pid());
  ASSERT_GT(before, 0);
  EXPECT_LT(after - before, 4 * 1024) << before << " kB, then " << after << " kB";
}

}  // namespace
}  // namespace tovrin::testing

namespace tovrin::testing {
namespace {

// A process that owns no window, started with the environment a desktop launcher gives
// the program of `entry`, naming its own pid.
pid_t launchedFromEntry(const std::string& entry) {
  pid_t pid = fork();
  if (pid == 0) {
    ::setenv("GIO_LAUNCHED_DESKTOP_FILE", entry.c_str(), 1);
    ::setenv("GIO_LAUNCHED_DESKTOP_FILE_PID", std::to_string(::getpid()).c_str(), 1);
    execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Its environment is the launcher's once it runs the program.
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  for (int i = 0; i < 500; ++i) {
    std::error_code error;
    if (std::filesystem::read_symlink(exe, error).filename() == "sleep") break;
    ::usleep(10000);
  }
  return pid;
}

TEST(X11Apps, DesktopEntriesNameApplicationsAndWinOverABareClass) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("tovrin-entries-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data / "applications");
  std::ofstream(data / "applications" / "org.example.Known.desktop")
      << "[Desktop Entry]\nType=Application\nName=Known App\nStartupWMClass=Known\n";
  const std::string entry = (data / "applications" / "org.example.Known.desktop").string();

  // Both windows are there when the helper first sees the process.
  TestClient client;
  client.map("bare 100 100 200 100 class=Bare");
  client.map("known 400 100 200 100 class=Known");
  pid_t launched = launchedFromEntry(entry);
  pid_t inherited = launchedFromEntry("/elsewhere/org.example.Unknown.desktop");

  HelperOptions options;
  options.environment = {"XDG_DATA_HOME=" + data.string(), "XDG_DATA_DIRS=/nowhere"};
  HelperLines helper(options);
  json info = appInfo(helper, 1, client.pid());
  EXPECT_EQ(info["bundleId"], "org.example.Known") << info.dump();
  EXPECT_EQ(info["appName"], "Known App") << info.dump();
  info = appInfo(helper, 2, launched);
  EXPECT_EQ(info["bundleId"], "org.example.Known") << info.dump();
  EXPECT_EQ(info["appName"], "Known App") << info.dump();
  info = appInfo(helper, 3, inherited);
  EXPECT_TRUE(info["appName"].is_null()) << "an entry that is not installed: " << info.dump();

  for (pid_t pid : {launched, inherited}) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace tovrin::testing
