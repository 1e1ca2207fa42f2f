// The plug-in's states with a scripted Dock, suite and notification center: what it
// draws when given a tile, on each announcement, and when the tile is taken away.

#include "tests/docktile/fake_dock_services.h"

#include <gtest/gtest.h>

namespace tovrin::docktile {
namespace {

using namespace testing;

// The fake image files are looked up by full path, so this must match exactly what the plug-in
// builds from the app's folder and the colour id.
constexpr const char* bluePicture =
    "/Applications/Tovrin.app/Contents/Resources/app-icons/blue.png";
constexpr const char* greenPicture =
    "/Applications/Tovrin.app/Contents/Resources/app-icons/green.png";

class PlugInTest : public ::testing::Test {
 protected:
  PlugInTest() {
    images.files[bluePicture] = blue;
    images.files[greenPicture] = green;
  }
  // Changes only the stored value and tells nobody; the plug-in sees it when it next reads the
  // suite.
  void suiteSays(const std::string& colour) {
    defaults.suites["com.tovrin.desktop.docktile"]["colour"] = colour;
  }
  // `nullopt` stands for an announcement whose object is not text.
  void announce(const std::optional<std::string>& colour) {
    center.post("com.tovrin.desktop.appIconChanged", colour);
  }

  ImageRef blue = std::make_shared<Image>(Image{1, 1, {0, 0, 255, 255}});
  ImageRef green = std::make_shared<Image>(Image{1, 1, {0, 255, 0, 255}});
  FakeDefaultsReader defaults;
  FakeNotificationCenter center;
  FakeImageFiles images;
  FakeWorkspaceIcons workspace;
  FakeLogger log;
  FakeBundleLocation bundle;
  // Declared after the fakes it is given, so they are built before it and outlive it. The
  // constructor body adds the pictures only after this has run, which works because none is loaded
  // until something is drawn.
  std::shared_ptr<TovrinDockTilePlugIn> plugIn =
      TovrinDockTilePlugIn::make({defaults, center, images, workspace, log, bundle});
  std::shared_ptr<FakeTile> tile = std::make_shared<FakeTile>();
};

TEST_F(PlugInTest, AGivenTileShowsTheSuitesColourAndObservesOnce) {
  suiteSays("blue");
  // The sides differ so that a frame with width and height swapped, or a fixed square one, would
  // be noticed.
  tile->tileSize = {256, 128};
  plugIn->setDockTile(tile);
  ASSERT_EQ(tile->shown.size(), 1u);
  const ImageView& view = tile->shown[0];
  EXPECT_EQ(view.image, blue);
  EXPECT_EQ(view.frame, (TileSize{256, 128}));
  EXPECT_EQ(view.scaling, ImageScaling::proportionallyUpOrDown);
  EXPECT_EQ(log.messages, std::vector<std::string>{"TovrinDockTile: showing blue"});
  EXPECT_EQ(center.registrations.size(), 1u);
  EXPECT_EQ(center.registrations.begin()->second.name, "com.tovrin.desktop.appIconChanged");
}

TEST_F(PlugInTest, AnAnnouncementIsDrawnWhateverTheSuiteSays) {
  suiteSays("blue");
  plugIn->setDockTile(tile);
  // Taken after the tile was given, so the later comparison covers the announcement alone.
  const int readsAtStart = defaults.reads;
  announce("green");
  ASSERT_EQ(tile->shown.size(), 2u);
  EXPECT_EQ(tile->shown[1].image, green);
  EXPECT_EQ(defaults.reads, readsAtStart) << "the suite is read only when a tile is given";
  announce(std::nullopt);  // an object that is not text
  EXPECT_EQ(tile->shown.back().image, workspace.icon);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"TovrinDockTile: showing blue",
                                                    "TovrinDockTile: showing green",
                                                    "TovrinDockTile: showing the app's icon"}));
}

TEST_F(PlugInTest, BadColourIdsAndMissingPicturesFallBackToTheAppsIcon) {
  plugIn->setDockTile(tile);  // no suite at all
  EXPECT_EQ(tile->shown.back().image, workspace.icon);
  EXPECT_EQ(workspace.asked, std::vector<std::string>{"/Applications/Tovrin.app"});
  // 33 lower-case letters: nothing but the length can get this id refused.
  const std::string tooLong(33, 'a');
  // Each id breaks the form in its own way: a capital, a digit, the length, no text, path
  // characters, a trailing newline and a space inside.
  for (const std::string& colour :
       {std::string("Blue"), std::string("blue1"), tooLong, std::string(""), std::string("../x"),
        std::string("blue\n"), std::string("bl ue")}) {
    announce(colour);
    EXPECT_EQ(tile->shown.back().image, workspace.icon) << colour;
  }
  EXPECT_TRUE(images.loads.empty()) << "no path is made from a bad id";
  announce("purple");  // well formed, but the bundle has no such picture
  EXPECT_EQ(tile->shown.back().image, workspace.icon);
  EXPECT_EQ(images.loads.back(),
            "/Applications/Tovrin.app/Contents/Resources/app-icons/purple.png");
  // Nine of each by now: one for the tile, seven for the bad ids and one for purple.
  EXPECT_EQ(log.messages.size(), tile->shown.size()) << "one message per redraw";
  EXPECT_EQ(log.messages.back(), "TovrinDockTile: showing the app's icon");
}

TEST_F(PlugInTest, ANewTileReplacesTheRegistrationAndRereadsTheSuite) {
  suiteSays("blue");
  plugIn->setDockTile(tile);
  auto second = std::make_shared<FakeTile>();
  // Changed without an announcement, so green on the second tile can only come from a fresh read
  // of the suite.
  suiteSays("green");
  plugIn->setDockTile(second);
  EXPECT_EQ(center.registrations.size(), 1u);
  // One registration left and one removed means the first observer was taken off when the second
  // tile came; otherwise an announcement would be handled twice.
  EXPECT_EQ(center.removed, 1);
  ASSERT_EQ(second->shown.size(), 1u);
  EXPECT_EQ(second->shown[0].image, green);
  announce("blue");
  EXPECT_EQ(tile->shown.size(), 1u) << "the old tile is not drawn again";
  EXPECT_EQ(second->shown.size(), 2u);
}

TEST_F(PlugInTest, TakingTheTileAwayStopsObserving) {
  suiteSays("blue");
  plugIn->setDockTile(tile);
  plugIn->setDockTile(nullptr);
  EXPECT_TRUE(center.registrations.empty());
  // Nobody is registered any more, so neither the tile nor the log may gain an entry.
  announce("green");
  EXPECT_EQ(tile->shown.size(), 1u);
  EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(PlugInTest, NoTileEverGivenMeansNothingHappens) {
  plugIn->setDockTile(nullptr);
  // Without a tile, `show` stops before it loads a picture or writes a message.
  plugIn->show("blue");
  EXPECT_EQ(center.added, 0);
  EXPECT_EQ(center.removed, 0);
  EXPECT_TRUE(log.messages.empty());
  EXPECT_TRUE(images.loads.empty());
}

TEST_F(PlugInTest, AnAnnouncementAfterThePlugInIsGoneIsIgnored) {
  plugIn->setDockTile(tile);
  // Drops the fixture's reference while the center still holds the callback, as the next check
  // confirms. The callback must neither keep the plug-in alive, which would draw a second time,
  // nor touch it once it is gone.
  plugIn.reset();  // released without the Dock taking the tile away
  ASSERT_EQ(center.registrations.size(), 1u);
  announce("green");
  EXPECT_EQ(tile->shown.size(), 1u);
}

TEST_F(PlugInTest, TheAppIsThreeFoldersAboveThePlugInBundle) {
  EXPECT_EQ(plugIn->appURL(), "/Applications/Tovrin.app");
  // The trailing slash must not count as a folder: the steps up are still PlugIns, Contents and
  // Tovrin.app. The path is changed after the plug-in was made, so it has to be asked for on each
  // call.
  bundle.path = "/Applications/Tovrin.app/Contents/PlugIns/TovrinDockTile.docktile/";
  EXPECT_EQ(plugIn->appURL(), "/Applications/Tovrin.app");
  EXPECT_EQ(plugIn->picture("green"), green);
}

}  // namespace
}  // namespace tovrin::docktile
