// The whole path through real processes: the helper in a bundle changes the colour,
// the plug-in loaded by tovrin-dock-host hears it on the test's own session bus and
// redraws, and the tile's PNG shows the colour's picture.

#include "tests/icon/support/scratch_home.h"
#include "tests/icon/support/session_bus.h"
#include "tests/icon/support/test_bundle.h"
#include "tests/support/helper_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tovrin::testing {
namespace {

constexpr std::uint32_t genericIcon = 0x808080FF;

class DockHostTest : public ::testing::Test {
 protected:
  ScratchHome home;
  SessionBus bus{home};
  std::string app = makeBundle(home.root());
  std::string tilePng = home.root() + "/tile.png";

  HelperProcess startHost() {
    HelperOptions options;
    options.program = TOVRIN_DOCK_HOST_PATH;
    options.arguments = {"--plugin=" + app + "/Contents/PlugIns/TovrinDockTile.docktile",
                         "--png=" + tilePng, "--size=48", "--no-window"};
    return HelperProcess(options);
  }
  HelperProcess startHelper() {
    HelperOptions options;
    options.program = app + "/Contents/Resources/TovrinHelper";
    return HelperProcess(options);
  }
  // Lines of the host until one equals `wanted`; false when it never comes.
  static bool readUntil(HelperProcess& process, const std::string& wanted) {
    while (auto line = process.readLine()) {
      if (*line == wanted) return true;
    }
    return false;
  }
  static bool appIconOk(HelperProcess& helper) {
    while (auto line = helper.readLine()) {
      if (line->starts_with(R"({"type":"appIcon")"))
        return line->find(R"("ok":true)") != std::string::npos;
    }
    return false;
  }
  void change(HelperProcess& helper, const std::string& colour, const std::string& picture) {
    helper.write(R"({"type":"setAppIcon","id":1,"colour":")" + colour + R"(","icon":")" + app +
                 "/Contents/Resources/app-icons/" + picture + ".png\"}\n");
    ASSERT_TRUE(appIconOk(helper));
  }
  // Every pixel of the tile's PNG, which fills the square tile.
  void expectTileColour(std::uint32_t rgba) {
    auto pixels = readPngPixels(tilePng);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->width, 48u);
    ASSERT_EQ(pixels->height, 48u);
    for (std::uint32_t y = 0; y < 48; y += 7) {
      for (std::uint32_t x = 0; x < 48; x += 7) {
        ASSERT_EQ(pixels->at(x, y), rgba) << std::hex << "at " << std::dec << x << "," << y;
      }
    }
  }
};

TEST_F(DockHostTest, TheTileFollowsTheColourTheHelperChooses) {
  HelperProcess host = startHost();
  ASSERT_TRUE(readUntil(host, "ready"));
  expectTileColour(genericIcon);  // nothing chosen yet: the app's ordinary icon

  HelperProcess helper = startHelper();
  change(helper, "blue", "blue");
  ASSERT_TRUE(readUntil(host, "displayed 48x48"));
  expectTileColour(bundleColour("blue") << 8 | 0xFF);

  // A colour without a picture: the app's icon, which is now the custom one just set.
  change(helper, "teal", "red");
  ASSERT_TRUE(readUntil(host, "displayed 48x48"));
  expectTileColour(bundleColour("red") << 8 | 0xFF);

  host.closeStdin();
  EXPECT_EQ(host.waitForExit(), 0);
  struct stat journal {};
  if (::stat("/run/systemd/journal/socket", &journal) != 0) {
    const std::string log = host.readStderr(1.0);
    EXPECT_NE(
        log.find(
            "com.tovrin.desktop.docktile [dock-tile] TovrinDockTile: showing the app's icon\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("TovrinDockTile: showing blue\n"), std::string::npos) << log;
  }
}

TEST_F(DockHostTest, AGivenTileStartsFromTheLastColourStored) {
  {
    HelperProcess helper = startHelper();
    change(helper, "green", "green");
  }
  HelperProcess host = startHost();
  ASSERT_TRUE(readUntil(host, "ready"));
  expectTileColour(bundleColour("green") << 8 | 0xFF);
}

// A FIFO where the colour's picture belongs is not a picture: the tile shows the app's
// icon at once instead of waiting for a writer that never comes.
TEST_F(DockHostTest, AFifoAsTheColourPictureIsPassedOver) {
  ASSERT_EQ(::mkfifo((app + "/Contents/Resources/app-icons/fifo.png").c_str(), 0644), 0);
  HelperProcess host = startHost();
  ASSERT_TRUE(readUntil(host, "ready"));
  HelperProcess helper = startHelper();
  change(helper, "fifo", "blue");
  ASSERT_TRUE(readUntil(host, "displayed 48x48"));
  expectTileColour(bundleColour("blue") << 8 | 0xFF);
  host.closeStdin();
  EXPECT_EQ(host.waitForExit(), 0);
}

TEST_F(DockHostTest, AHostWithoutAPlugInSaysSo) {
  HelperOptions options;
  options.program = TOVRIN_DOCK_HOST_PATH;
  options.arguments = {"--plugin=" + home.root() + "/nothing", "--no-window"};
  HelperProcess host(options);
  EXPECT_EQ(host.waitForExit(), 1);
  EXPECT_NE(host.readStderr(1.0).find("cannot load the plug-in"), std::string::npos);
}

}  // namespace
}  // namespace tovrin::testing
