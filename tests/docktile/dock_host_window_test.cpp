// The host's X11 window on a real X server (a private Xvfb): it shows what the plug-in
// drew, composited over the Dock-like background.

#include "tests/icon/support/scratch_home.h"
#include "tests/icon/support/test_bundle.h"
#include "tests/support/helper_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tovrin::testing {
namespace {

// An Xvfb of the test's own on a free display number.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    server_ = ::fork();
    if (server_ == 0) {
      ::dup2(fds[1], 3);
      int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "320x240x24",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd entry{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&entry, 1, 20000) == 1) {
      char chunk[16];
      ssize_t n = ::read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      number.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') != std::string::npos)
      display_ = std::string(":").append(number, 0, number.find('\n'));
  }
  ~PrivateXServer() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t server_ = -1;
  std::string display_;
};

std::optional<std::uint32_t> windowPixel(const std::string& display, std::uint32_t window,
                                         std::int16_t x, std::int16_t y) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  std::optional<std::uint32_t> pixel;
  if (!xcb_connection_has_error(connection)) {
    auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u);
    if (xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr)) {
      if (xcb_get_image_data_length(reply) >= 4) {
        const std::uint8_t* data = xcb_get_image_data(reply);
        pixel = (std::uint32_t{data[2]} << 16) | (data[1] << 8) | data[0];  // little-endian BGRX
      }
      std::free(reply);
    }
  }
  xcb_disconnect(connection);
  return pixel;
}

TEST(DockHostWindow, ShowsTheTileOnTheDisplay) {
  ScratchHome home;
  PrivateXServer server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  home.setEnvironment("DISPLAY", server.display());
  const std::string app = makeBundle(home.root());
  // The suite names a colour before the Dock starts; no bus is needed for that.
  std::filesystem::create_directories(home.configFolder());
  std::ofstream(home.configFolder() + "/com.tovrin.desktop.docktile.conf")
      << "[com.tovrin.desktop.docktile]\ncolour=pink\n";

  HelperOptions options;
  options.program = TOVRIN_DOCK_HOST_PATH;
  options.arguments = {"--plugin=" + app + "/Contents/PlugIns/TovrinDockTile.docktile",
                       "--size=40x20"};
  HelperProcess host(options);
  std::uint32_t window = 0;
  bool ready = false;
  while (auto line = host.readLine()) {
    if (line->starts_with("window "))
      window = static_cast<std::uint32_t>(std::stoul(line->substr(7)));
    if (*line == "ready") {
      ready = true;
      break;
    }
  }
  ASSERT_TRUE(ready);
  ASSERT_NE(window, 0u);
  // The pink square fits the 40x20 tile as 20x20 in the middle; the sides show the
  // background. The server may take a moment to draw what the host sent.
  std::optional<std::uint32_t> middle, side;
  for (int attempt = 0; attempt < 100; ++attempt) {
    middle = windowPixel(server.display(), window, 20, 10);
    side = windowPixel(server.display(), window, 2, 10);
    if (middle == bundleColour("pink")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(middle, bundleColour("pink"));
  EXPECT_EQ(side, 0x333333u);
  host.closeStdin();
  EXPECT_EQ(host.waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
