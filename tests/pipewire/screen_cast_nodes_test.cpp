// Which nodes count as a screen cast, from the properties their makers set.

#include "helper/platform/shared/pipewire/screen_cast_nodes.h"

#include <gtest/gtest.h>

namespace tovrin::platform::pipewire {
namespace {

TEST(ScreenCastNodes, TheCastsOfThePortalBackEndsCountCamerasAndOthersDoNot) {
  struct Case {
    const char* what;
    NodeFacts facts;
    bool cast;
  } cases[] = {
      {"xdg-desktop-portal-wlr",
       {.mediaClass = "Video/Source",
        .nodeName = "xdpw-stream-3F9a1b",
        .mediaName = "xdpw-stream-3F9a1b"},
       true},
      {"KWin, for xdg-desktop-portal-kde",
       {.mediaClass = "Stream/Output/Video",
        .nodeName = "kwin_wayland",
        .mediaName = "kwin-screencast-DP-1"},
       true},
      {"Mutter", {.mediaClass = "Stream/Output/Video", .nodeName = "meta-screen-cast-src"}, true},
      {"a producer that says so", {.mediaClass = "Video/Source", .mediaRole = "Screen"}, true},
      {"made by a portal back end",
       {.mediaClass = "Video/Source",
        .nodeName = "screen",
        .processBinary = "xdg-desktop-portal-kde"},
       true},
      {"a V4L2 camera",
       {.mediaClass = "Video/Source",
        .mediaRole = "Camera",
        .nodeName = "v4l2_input.pci-0000_00_14.0-usb-0_6_1.0",
        .deviceApi = "v4l2"},
       false},
      {"a libcamera camera whatever its name",
       {.mediaClass = "Video/Source", .nodeName = "xdpw-stream-cam", .deviceApi = "libcamera"},
       false},
      {"a camera role", {.mediaClass = "Video/Source", .mediaRole = "Screen Camera"}, false},
      {"another video source",
       {.mediaClass = "Video/Source", .nodeName = "obs-virtual-cam"},
       false},
      {"a viewer of a cast",
       {.mediaClass = "Stream/Input/Video", .nodeName = "xdpw-stream-3F9a1b"},
       false},
      {"audio", {.mediaClass = "Stream/Output/Audio", .processBinary = "gnome-shell"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isScreenCastNode(c.facts), c.cast) << c.what;
}

}  // namespace
}  // namespace tovrin::platform::pipewire
