// Changing the icon against scripted platform answers: each way a change can fail, what
// is left alone after it, and the queue the changes run on.

#include "helper/icon/app_icon_changes.h"
#include "tests/fakes/fake_process_info.h"
#include "tests/icon/fake_icon_channels.h"
#include "tests/input/line_sink_recorder.h"
#include "tests/support/manual_loop.h"

#include <gtest/gtest.h>

namespace tovrin::icon {
namespace {

using testing::FakeIconService;

// The tests never pass app to the code under test; it appears only in expected outcomes, so it has
// to be worked out from helperPath by dropping "/Contents/Resources/TovrinHelper".
constexpr const char* app = "/A/Tovrin.app";
constexpr const char* helperPath = "/A/Tovrin.app/Contents/Resources/TovrinHelper";
constexpr const char* resources = "/A/Tovrin.app/Contents/Resources";
constexpr const char* bluePath = "/A/Tovrin.app/Contents/Resources/app-icons/blue.png";

class SetAppIconTest : public ::testing::Test {
 protected:
  // Starts from the state in which a change succeeds: the helper knows its own path, the resources
  // folder exists and blue.png loads. Each test then breaks only what it is about.
  SetAppIconTest() {
    process.paths[process.ownPid] = helperPath;
    icons.existing.insert(resources);
    icons.images.insert(bluePath);
  }
  AppIconOutcome change(const std::optional<std::string>& icon) {
    return setAppIcon(icon, {process, icons});
  }

  testing::FakeProcessInfo process;
  FakeIconService icons;
};

TEST_F(SetAppIconTest, SetsThePictureAsTheBundlesIcon) {
  EXPECT_EQ(change(bluePath), (AppIconOutcome{app, std::nullopt}));
  EXPECT_EQ(icons.setCalls, std::vector<std::string>{std::string(app) + " <- " + bluePath});
}

TEST_F(SetAppIconTest, NoIconRemovesTheCustomIcon) {
  EXPECT_EQ(change(std::nullopt), (AppIconOutcome{app, std::nullopt}));
  EXPECT_EQ(icons.setCalls, std::vector<std::string>{std::string(app) + " <- none"});
  // Removing the icon needs no picture, so nothing may be read.
  EXPECT_TRUE(icons.loaded.empty());
}

TEST_F(SetAppIconTest, NotInsideAnAppWhenThePathIsUnavailableOrElsewhere) {
  process.paths.clear();
  EXPECT_EQ(change(bluePath), (AppIconOutcome{std::nullopt, std::string(notInsideAppMessage)}));
  process.paths[process.ownPid] = "/work/build/helper/TovrinHelper";
  EXPECT_EQ(change(bluePath), (AppIconOutcome{std::nullopt, std::string(notInsideAppMessage)}));
  process.paths[process.ownPid] = helperPath;
  // The path text is right here but the reported length of -1 means the query failed, so the text
  // must not be used. Passing no icon shows that removal is refused as well.
  process.reportedLengths[process.ownPid] = -1;
  EXPECT_EQ(change(std::nullopt), (AppIconOutcome{std::nullopt, std::string(notInsideAppMessage)}));
  EXPECT_TRUE(icons.setCalls.empty());
}

TEST_F(SetAppIconTest, EachRefusalLeavesTheIconAlone) {
  icons.images.insert("/etc/secret.png");
  icons.links["/A/Tovrin.app/Contents/Resources/outside.png"] = "/etc/secret.png";
  // Failing from the start, yet the cases below expect other messages, which shows that the path
  // and picture checks come before the platform call. Only the last change gets far enough to meet
  // it.
  icons.setSucceeds = false;
  // Three steps up from Resources lead to /A, so the first path means /A/etc/secret.png and is
  // foreign. The last one stays inside the resources but names no file, hence the other message.
  const std::pair<std::string, std::string_view> cases[] = {
      {"/A/Tovrin.app/Contents/Resources/../../../etc/secret.png", foreignIconMessage},
      {"/A/Tovrin.app/Contents/Resources/outside.png", foreignIconMessage},  // a link out
      {"/A/Tovrin.app/Contents/Resources/app-icons/missing.png", unreadableIconMessage},
  };
  for (const auto& [icon, message] : cases) {
    EXPECT_EQ(change(icon), (AppIconOutcome{app, std::string(message)})) << icon;
  }
  EXPECT_TRUE(icons.loaded.empty()) << "nothing outside the resources is ever read";
  EXPECT_TRUE(icons.setCalls.empty());

  // The file exists inside the resources but is not among the loadable images, so it passes the
  // location check and is refused as a picture.
  icons.existing.insert("/A/Tovrin.app/Contents/Resources/notes.txt");
  EXPECT_EQ(change("/A/Tovrin.app/Contents/Resources/notes.txt"),
            (AppIconOutcome{app, std::string(unreadableIconMessage)}));
  EXPECT_TRUE(icons.setCalls.empty());
  EXPECT_EQ(change(bluePath), (AppIconOutcome{app, std::string(iconNotSetMessage)}));
}

TEST_F(SetAppIconTest, ALinkInsideTheResourcesMayLeadElsewhereInside) {
  // The location check has to judge where the link ends, not where it lies: this one ends at
  // blue.png, still under the resources.
  icons.links["/A/Tovrin.app/Contents/Resources/current.png"] = bluePath;
  EXPECT_EQ(change("/A/Tovrin.app/Contents/Resources/current.png"),
            (AppIconOutcome{app, std::nullopt}));
  EXPECT_EQ(icons.loaded, std::vector<std::string>{bluePath}) << "the resolved file is read";
}

TEST_F(SetAppIconTest, AMalformedExecutablePathStillGivesValidText) {
  // The byte FF can't occur in UTF-8, so it is replaced by U+FFFD, the bytes EF BF BD. A hex
  // escape runs on over hex digits; the "o" after it is what ends it.
  process.paths[process.ownPid] = "/A/T\xFFovrin.app/Contents/Resources/TovrinHelper";
  AppIconOutcome outcome = change(std::nullopt);
  EXPECT_EQ(outcome.app, "/A/T\xEF\xBF\xBDovrin.app");
}

// Adds the queue, the reply lines and the colour publishing to the fakes of the base fixture. The
// order of the fields matters: dispatch is built from clock, and changes comes last because it is
// built from the others and must be destroyed before them.
class AppIconChangesTest : public SetAppIconTest {
 protected:
  testing::ManualClock clock;
  testing::ManualDispatch dispatch{clock};
  testing::InputLineRecorder lines;
  testing::FakeDefaults defaults;
  testing::FakeNotifications notifications;
  AppIconChanges changes{lines, dispatch, {{process, icons}, defaults, notifications}};

  // Only queues the change. The reply line, the stored colour and the notification appear once the
  // test calls dispatch.runUntilIdle().
  void submit(std::int64_t id, std::optional<std::string> icon, std::string colour) {
    changes.submit({id, std::move(icon), std::move(colour)});
  }
  // Looking the suite up creates an empty one when there is none, so a test that expects no suite
  // has to look at defaults.suites itself.
  const std::map<std::string, std::string>& suite() {
    return defaults.suites["com.tovrin.desktop.docktile"];
  }
};

TEST_F(AppIconChangesTest, TheQueueIsMadeOnFirstUseAndRepliesComeFromIt) {
  EXPECT_TRUE(dispatch.queueLabels().empty());
  submit(1, bluePath, "blue");
  EXPECT_EQ(dispatch.queueLabels(), std::vector<std::string>{"tovrin-helper.app-icon"});
  EXPECT_EQ(lines.count(), 0u) << "nothing is written before the queue runs";
  submit(2, std::nullopt, "green");
  dispatch.runUntilIdle();
  EXPECT_EQ(dispatch.queueLabels(),
            (std::vector<std::string>{"tovrin-helper.app-icon", "tovrin-helper.dock-tile"}));
  EXPECT_EQ(lines.take(), (std::vector<std::string>{appIconLine(1, app, std::nullopt),
                                                    appIconLine(2, app, std::nullopt)}));
}

// Changes made while a post is under way are answered when it returns, in order with
// the failures among them; the latest colour is posted next, the ones it replaced never.
TEST_F(AppIconChangesTest, ChangesBehindAPostShareItAndOnlyTheLatestColourFollows) {
  submit(1, bluePath, "blue");
  submit(2, std::nullopt, "green");
  submit(3, "/A/Other.app/Contents/Resources/red.png", "red");
  submit(4, std::nullopt, "yellow");
  submit(5, "/A/Other.app/Contents/Resources/red.png", "red");
  dispatch.runUntilIdle();
  const std::string refused(foreignIconMessage);
  EXPECT_EQ(lines.take(), (std::vector<std::string>{
                              appIconLine(1, app, std::nullopt), appIconLine(2, app, std::nullopt),
                              appIconLine(3, app, refused), appIconLine(4, app, std::nullopt),
                              appIconLine(5, app, refused)}));
  std::vector<std::string> colours;
  for (const auto& [name, colour] : notifications.posted) colours.push_back(colour);
  EXPECT_EQ(colours, (std::vector<std::string>{"blue", "yellow"}));
  EXPECT_EQ(suite().at("colour"), "yellow");

  // Nothing under way: a failure is answered at once, a success after its own post.
  submit(6, "/A/Other.app/Contents/Resources/red.png", "red");
  submit(7, std::nullopt, "green");
  dispatch.runUntilIdle();
  EXPECT_EQ(lines.take(), (std::vector<std::string>{appIconLine(6, app, refused),
                                                    appIconLine(7, app, std::nullopt)}));
  EXPECT_EQ(notifications.posted.back().second, "green");
}

TEST_F(AppIconChangesTest, SuccessPublishesTheColourFailureLeavesItAlone) {
  submit(1, bluePath, "blue");
  dispatch.runUntilIdle();
  EXPECT_EQ(suite().at("colour"), "blue");
  ASSERT_EQ(notifications.posted.size(), 1u);
  EXPECT_EQ(notifications.posted[0],
            (std::pair<std::string, std::string>{"com.tovrin.desktop.appIconChanged", "blue"}));

  // Both changes run in the runUntilIdle below, so setSucceeds is already false for each. The
  // first names a picture in another bundle, the second a good picture the platform won't set;
  // neither may replace "blue".
  submit(2, "/A/Other.app/Contents/Resources/red.png", "red");
  icons.setSucceeds = false;
  submit(3, bluePath, "red");
  dispatch.runUntilIdle();
  EXPECT_EQ(suite().at("colour"), "blue");
  EXPECT_EQ(notifications.posted.size(), 1u);
  // No lines were taken before this, so take() also returns the replies to changes 1 and 2; the
  // last one belongs to change 3.
  EXPECT_EQ(lines.take().back(), appIconLine(3, app, std::string(iconNotSetMessage)));
}

TEST_F(AppIconChangesTest, TheNotificationGoesOutEvenWhenTheSuiteCannotOpen) {
  defaults.opens = false;
  submit(4, std::nullopt, "pink");
  dispatch.runUntilIdle();
  EXPECT_TRUE(defaults.suites.empty());
  ASSERT_EQ(notifications.posted.size(), 1u);
  EXPECT_EQ(notifications.posted[0].second, "pink");
  EXPECT_EQ(lines.take(), std::vector<std::string>{appIconLine(4, app, std::nullopt)});
}

}  // namespace
}  // namespace tovrin::icon
