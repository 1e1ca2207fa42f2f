// Screen capture through the real helper with the sway backend (no compositor needed
// for this), watching a private PipeWire in which a test client makes video nodes the
// way a portal back end and a camera do.

#include "tests/pipewire/pipewire_daemon.h"
#include "tests/support/helper_process.h"
#include "tests/support/line_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tovrin::testing {
namespace {

constexpr const char* captureOn = R"({"type":"screenCapture","value":true})";
constexpr const char* captureOff = R"({"type":"screenCapture","value":false})";

bool isCaptureLine(std::string_view line) {
  return line.starts_with(R"({"type":"screenCapture")");
}

class ScreenCastTest : public ::testing::Test {
 protected:
  PipeWireDaemon pipewire;
  std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + pipewire.runtimeFolder(),
                                          "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE"};
  LineClient nodes{{TOVRIN_VIDEO_NODE_CLIENT}, environment, true};

  // Checked 20 times a second, so a change is seen within 50 ms of the watch hearing it.
  HelperProcess startHelper() {
    HelperOptions options;
    options.arguments = {"--fullscreen-idle-hz=20"};
    options.environment = environment;
    for (const char* entry :
         {"TOVRIN_BACKEND=sway", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK", "DISPLAY"}) {
      options.environment.push_back(entry);
    }
    return HelperProcess(options);
  }
  // The next screen-capture line, passing over the others.
  static std::optional<std::string> nextCaptureLine(HelperProcess& helper) {
    return helper.readUntil(isCaptureLine, 5.0);
  }
  // A quarter of a second of checks, then a ping: the capture lines written meanwhile.
  static std::vector<std::string> captureLinesForAWhile(HelperProcess& helper, int pingId) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::vector<std::string> before, lines;
    EXPECT_TRUE(helper.roundTrip(pingId, &before));
    for (const std::string& line : before) {
      if (isCaptureLine(line)) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(ScreenCastTest, ACastIsCaptureWhileItRunsACameraNever) {
  ASSERT_EQ(nodes.readLine(5.0), "ready");
  HelperProcess helper = startHelper();
  EXPECT_EQ(nextCaptureLine(helper), captureOff);

  EXPECT_EQ(nodes
                .command("node node.name=v4l2_input.usb-0000_00_14.0-1 media.class=Video/Source "
                         "media.role=Camera device.api=v4l2",
                         5.0)
                .rfind("running ", 0),
            0u);
  EXPECT_TRUE(captureLinesForAWhile(helper, 1).empty()) << "a camera is no capture";

  EXPECT_EQ(nodes.command("node node.name=xdpw-stream-7Qz2Xc media.class=Video/Source", 5.0)
                .rfind("running ", 0),
            0u);
  EXPECT_EQ(nextCaptureLine(helper), captureOn);
  EXPECT_EQ(nodes.command("drop", 5.0), "dropped");
  EXPECT_EQ(nextCaptureLine(helper), captureOff);
  EXPECT_TRUE(captureLinesForAWhile(helper, 2).empty()) << "the camera still runs";

  // KWin's way, then the daemon gone for good while the cast runs.
  EXPECT_EQ(nodes
                .command("node node.name=kwin_wayland media.name=kwin-screencast-Virtual-1 "
                         "media.class=Stream/Output/Video",
                         5.0)
                .rfind("running ", 0),
            0u);
  EXPECT_EQ(nextCaptureLine(helper), captureOn);
  pipewire.kill();
  EXPECT_EQ(nextCaptureLine(helper), captureOff);
  EXPECT_TRUE(helper.roundTrip(3)) << "the helper goes on";
}

// A PipeWire that comes back (restarted after a crash, say) is found again: the watch
// tries again, at most every 5 s, when it is sampled.
TEST_F(ScreenCastTest, APipeWireThatComesBackIsWatchedAgain) {
  HelperProcess helper = startHelper();
  EXPECT_EQ(nextCaptureLine(helper), captureOff);
  pipewire.kill();
  PipeWireDaemon again(pipewire.runtimeFolder());
  LineClient castAgain{{TOVRIN_VIDEO_NODE_CLIENT}, environment, true};
  ASSERT_EQ(castAgain.readLine(5.0), "ready");
  EXPECT_EQ(castAgain.command("node node.name=xdpw-stream-4Hh8Kp media.class=Video/Source", 5.0)
                .rfind("running ", 0),
            0u);
  EXPECT_EQ(helper.readUntil(isCaptureLine, 10.0), captureOn);
}

// A killed daemon leaves its socket behind, which refuses.
TEST_F(ScreenCastTest, WithoutPipeWireThereIsNoCapture) {
  pipewire.kill();
  HelperProcess helper = startHelper();
  EXPECT_EQ(nextCaptureLine(helper), captureOff);
  EXPECT_TRUE(captureLinesForAWhile(helper, 1).empty());
}

// Whether the process has PipeWire's plug-ins mapped: libpipewire has been started.
bool pipeWireStarted(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/spa-0.2/") != std::string::npos) return true;
  }
  return false;
}

// No socket at all: libpipewire is not started, until a PipeWire comes; the watch finds
// it when it tries again (at most every 5 s, when sampled).
TEST_F(ScreenCastTest, PipeWireStartsOnlyOnceItsSocketIsThere) {
  pipewire.kill();
  std::filesystem::remove(pipewire.runtimeFolder() + "/pipewire-0");
  HelperProcess helper = startHelper();
  EXPECT_EQ(nextCaptureLine(helper), captureOff);
  EXPECT_TRUE(captureLinesForAWhile(helper, 1).empty());
  EXPECT_FALSE(pipeWireStarted(helper.pid()));

  PipeWireDaemon later(pipewire.runtimeFolder());
  LineClient cast{{TOVRIN_VIDEO_NODE_CLIENT}, environment, true};
  ASSERT_EQ(cast.readLine(5.0), "ready");
  EXPECT_EQ(cast.command("node node.name=xdpw-stream-9Tt2Qa media.class=Video/Source", 5.0)
                .rfind("running ", 0),
            0u);
  EXPECT_EQ(helper.readUntil(isCaptureLine, 10.0), captureOn);
  EXPECT_TRUE(pipeWireStarted(helper.pid()));
}

}  // namespace
}  // namespace tovrin::testing
