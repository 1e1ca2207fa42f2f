// "setAppIcon" through the real helper, copied into a bundle made in a scratch home,
// with a session bus of the test's own.

#include "tests/icon/support/scratch_home.h"
#include "tests/icon/support/session_bus.h"
#include "tests/icon/support/signal_listener.h"
#include "tests/icon/support/test_bundle.h"
#include "tests/support/helper_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tovrin::testing {
namespace {

namespace fs = std::filesystem;

// Runs the helper as a child process, writes JSON requests to it and compares its reply lines as
// exact text, then looks at what the change left behind. A successful change shows in three
// places: the bundle's ".directory" file, the colour in the suite file and a signal on the session
// bus. The fixture gives each test a fresh home and bundle, setAppIcon and reply build the two
// sides of the exchange, and nextAppIconLine picks the answers out of the helper's output. A reply
// is read before the files are examined, because the work happens in another process.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Without an icon the request carries a JSON null, which asks for the custom icon to be removed.
// The strings go in unescaped, so colour and path must hold no quotes or backslashes. The newline
// ends the request.
std::string setAppIcon(std::int64_t id, const std::string& colour,
                       const std::optional<std::string>& icon) {
  return R"({"type":"setAppIcon","id":)" + std::to_string(id) + R"(,"colour":")" + colour +
         R"(","icon":)" + (icon ? "\"" + *icon + "\"" : std::string("null")) + "}\n";
}

// "ok" follows from the error alone: no error means true. Replies are compared as text, so the
// order of the fields and the lack of spaces matter.
std::string reply(std::int64_t id, const std::optional<std::string>& app,
                  const std::optional<std::string>& error) {
  return R"({"type":"appIcon","id":)" + std::to_string(id) + R"(,"ok":)" +
         (error ? "false" : "true") + R"(,"app":)" +
         (app ? "\"" + *app + "\"" : std::string("null")) + R"(,"error":)" +
         (error ? "\"" + *error + "\"" : std::string("null")) + "}";
}

class AppIconBinaryTest : public ::testing::Test {
 protected:
  // The order of these members matters: app is built inside home, icons is derived from app, and
  // suiteFile from home. Being first, home is also destroyed last.
  ScratchHome home;
  std::string app = makeBundle(home.root());
  std::string icons = app + "/Contents/Resources/app-icons";
  std::string suiteFile = home.configFolder() + "/com.tovrin.desktop.docktile.conf";

  // The helper finds its app from where its own program lies, so the copy inside the bundle has to
  // be the one started.
  HelperOptions inBundle() {
    HelperOptions options;
    options.program = app + "/Contents/Resources/TovrinHelper";
    return options;
  }
  // The next "appIcon" line; the other subsystems' events are passed over.
  static std::optional<std::string> nextAppIconLine(HelperProcess& helper) {
    // The loop ends when readLine has no more to give; the empty result then differs from any
    // expected reply and fails the comparison.
    while (auto line = helper.readLine()) {
      if (line->starts_with(R"({"type":"appIcon")")) return line;
    }
    return std::nullopt;
  }
  std::string suiteColour() {
    // A missing suite file reads as empty text, so it gives an empty colour just as a missing key
    // does.
    std::string text = contentsOf(suiteFile);
    auto at = text.find("colour=");
    // 7 is the length of "colour=". For "colour=blue\n" at position 0 the newline is at 11, so 11
    // - 0 - 7 = 4 characters are taken.
    return at == std::string::npos ? "" : text.substr(at + 7, text.find('\n', at) - at - 7);
  }
};

TEST_F(AppIconBinaryTest, AColourPictureBecomesTheIconAndIsAnnounced) {
  SessionBus bus(home);
  // The listener has to exist before the first request, since a bus does not keep signals for
  // those who subscribe later.
  SignalListener listener("com.tovrin.desktop", "appIconChanged");
  HelperProcess helper(inBundle());
  helper.write(setAppIcon(5, "blue", icons + "/blue.png"));
  EXPECT_EQ(nextAppIconLine(helper), reply(5, app, std::nullopt));
  EXPECT_EQ(suiteColour(), "blue");
  EXPECT_EQ(contentsOf(app + "/.directory"), "[Desktop Entry]\nIcon=" + icons + "/blue.png\n");
  auto signal = listener.next();
  ASSERT_TRUE(signal);
  EXPECT_EQ(signal->argument, "blue");

  helper.write(setAppIcon(6, "green", std::nullopt));
  EXPECT_EQ(nextAppIconLine(helper), reply(6, app, std::nullopt));
  EXPECT_FALSE(fs::exists(app + "/.directory")) << "the custom icon is removed";
  EXPECT_EQ(suiteColour(), "green") << "the colour is still published";
  signal = listener.next();
  ASSERT_TRUE(signal);
  EXPECT_EQ(signal->argument, "green");
}

TEST_F(AppIconBinaryTest, EachRefusalHasItsMessageAndChangesNothing) {
  HelperProcess helper(inBundle());
  // One accepted change comes first, so that there is a state to preserve. The later requests ask
  // for blue, so a suite that still says red shows that none of them got through.
  helper.write(setAppIcon(1, "red", icons + "/red.png"));
  ASSERT_EQ(nextAppIconLine(helper), reply(1, app, std::nullopt));
  const std::string directoryBefore = contentsOf(app + "/.directory");

  std::ofstream(icons + "/broken.png") << "not a picture";
  // The link lies among the resources but leads out of the bundle. Its target, written on the next
  // line, is a sound picture, so the refusal can come just from where the link leads.
  fs::create_symlink(home.root() + "/outside.png", icons + "/link.png");
  writeSolidPng(home.root() + "/outside.png", 4, 4, 0xFFFFFFFF);
  // The first three paths fail for their place, the last two for their content. Three steps up
  // from app-icons end at the bundle's root, outside Contents/Resources, and "Resources2" shares
  // no more than a prefix with the real folder.
  const std::pair<std::string, std::string> refusals[] = {
      {icons + "/../../../Other.app/Contents/Resources/blue.png",
       "the icon is not one of the app's resources"},
      {app + "/Contents/Resources2/blue.png", "the icon is not one of the app's resources"},
      {icons + "/link.png", "the icon is not one of the app's resources"},
      {icons + "/broken.png", "cannot read the icon"},
      {icons + "/missing.png", "cannot read the icon"},
  };
  std::int64_t id = 10;
  for (const auto& [icon, message] : refusals) {
    helper.write(setAppIcon(id, "blue", icon));
    EXPECT_EQ(nextAppIconLine(helper), reply(id, app, message)) << icon;
    ++id;
  }
  // A ".directory" the helper cannot read as a key file is not overwritten.
  std::ofstream(app + "/.directory") << "written by someone else";
  helper.write(setAppIcon(id, "blue", icons + "/blue.png"));
  EXPECT_EQ(nextAppIconLine(helper), reply(id, app, "macOS did not set the icon"));
  EXPECT_EQ(contentsOf(app + "/.directory"), "written by someone else");
  EXPECT_EQ(suiteColour(), "red") << "no failed change reached the suite";
  EXPECT_FALSE(directoryBefore.empty());
}

// A FIFO among the resources is no picture: it is refused at once, the next change is
// answered and "quit" does not wait out its grace.
TEST_F(AppIconBinaryTest, AFifoAsTheIconHoldsNothingUp) {
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here. A helper that opened it that way would answer neither request.
  ASSERT_EQ(::mkfifo((icons + "/fifo.png").c_str(), 0644), 0);
  HelperProcess helper(inBundle());
  helper.write(setAppIcon(1, "blue", icons + "/fifo.png"));
  EXPECT_EQ(nextAppIconLine(helper), reply(1, app, "cannot read the icon"));
  helper.write(setAppIcon(2, "blue", icons + "/blue.png"));
  EXPECT_EQ(nextAppIconLine(helper), reply(2, app, std::nullopt));
  helper.write("{\"type\":\"quit\"}\n");
  EXPECT_EQ(helper.waitForExit(1.5), 0);
}

TEST_F(AppIconBinaryTest, OutsideABundleTheHelperSaysSo) {
  HelperProcess helper;  // the build's own binary
  // The picture exists and is readable, so the refusal rests on the program's own location. The
  // reply has a null app, and the suite file is not created either.
  helper.write(setAppIcon(3, "blue", icons + "/blue.png"));
  EXPECT_EQ(nextAppIconLine(helper), reply(3, std::nullopt, "the helper is not inside an app"));
  EXPECT_FALSE(fs::exists(suiteFile));
}

TEST_F(AppIconBinaryTest, ChangesAreAnsweredInOrderAndQuitWaitsForThem) {
  HelperProcess helper(inBundle());
  // The three changes and "quit" go out in a single write, so the quit can arrive while changes
  // are still pending. It must not overtake or drop them.
  helper.write(setAppIcon(1, "blue", icons + "/blue.png") +
               setAppIcon(2, "orange", icons + "/orange.png") +
               setAppIcon(3, "yellow", std::nullopt) +
               R"({"type":"quit"})"
               "\n");
  EXPECT_EQ(nextAppIconLine(helper), reply(1, app, std::nullopt));
  EXPECT_EQ(nextAppIconLine(helper), reply(2, app, std::nullopt));
  EXPECT_EQ(nextAppIconLine(helper), reply(3, app, std::nullopt));
  std::string extra;
  EXPECT_TRUE(helper.expectEndOfOutput(5.0, &extra)) << extra;
  EXPECT_EQ(helper.waitForExit(), 0);
  // The last change decides the colour, even though it carried no icon.
  EXPECT_EQ(suiteColour(), "yellow");
}

// The session bus stopped while changes keep coming: every change is answered once, in
// order, never before the pong of the ping sent ahead of it; the suite holds the last
// colour, and once the bus goes on again a change is announced as before.
TEST_F(AppIconBinaryTest, OnAStoppedBusEveryChangeIsAnsweredInOrder) {
  SessionBus bus(home);
  SignalListener listener("com.tovrin.desktop", "appIconChanged");
  HelperProcess helper(inBundle());
  ASSERT_TRUE(helper.roundTrip(1));
  bus.daemon().stop();

  const std::string colours[] = {"blue", "green", "orange", "purple", "red", "yellow"};
  std::string burst;
  for (int k = 0; k < 12; ++k) {
    const std::string& colour = colours[k % 6];
    burst += pingLine(100 + k) + "\n" + setAppIcon(200 + k, colour, icons + "/" + colour + ".png");
  }
  helper.write(burst);
  std::vector<std::string> lines;
  int appIcons = 0, pongs = 0;
  while (appIcons < 12 || pongs < 12) {
    auto line = helper.readLine(10.0);
    ASSERT_TRUE(line) << appIcons << " changes and " << pongs << " pings answered";
    if (line->starts_with(R"({"type":"appIcon")")) {
      EXPECT_EQ(*line, reply(200 + appIcons, app, std::nullopt)) << "in order";
      const auto pongBefore = std::find(lines.begin(), lines.end(), pongLine(100 + appIcons));
      EXPECT_NE(pongBefore, lines.end()) << "overtook the ping before it";
      ++appIcons;
    } else if (line->starts_with(R"({"type":"pong")")) {
      EXPECT_EQ(*line, pongLine(100 + pongs));
      ++pongs;
    }
    lines.push_back(*line);
  }
  EXPECT_EQ(suiteColour(), "yellow");

  bus.daemon().resume();
  helper.write(setAppIcon(300, "green", icons + "/green.png"));
  EXPECT_EQ(nextAppIconLine(helper), reply(300, app, std::nullopt));
  std::optional<ReceivedSignal> signal;
  do {
    signal = listener.next();
  } while (signal && signal->argument != "green");
  EXPECT_TRUE(signal) << "announced once the bus answers again";
}

TEST_F(AppIconBinaryTest, WithoutABusTheChangeStillSucceeds) {
  HelperProcess helper(inBundle());  // the scratch home's bus address leads nowhere
  helper.write(setAppIcon(8, "purple", icons + "/purple.png"));
  // A signal that cannot be delivered is not an error in the reply; the icon and the colour count
  // as set.
  EXPECT_EQ(nextAppIconLine(helper), reply(8, app, std::nullopt));
  EXPECT_EQ(suiteColour(), "purple");
}

}  // namespace
}  // namespace tovrin::testing
