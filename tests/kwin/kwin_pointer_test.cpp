// The pointer on KWin: where KWin's cursor is, as the helper's script reports it, read
// by the input queue for the Option-Command-click gesture. KWin's cursor is moved
// through its fake-input protocol; the click and the held Alt and Super come from
// pipe-fed input devices, since the helper counts input from the kernel's devices and a
// headless KWin has none (fake input reaches KWin, not the kernel).

#include "helper/input/input_reading.h"
#include "helper/input/input_sampler.h"
#include "helper/platform/backends/kwin/kwin_input.h"
#include "helper/platform/backends/kwin/kwin_mirror.h"
#include "tests/kwin/kwin_desktop.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>

namespace tovrin::testing {
namespace {

using nlohmann::json;
using platform::kwin::KwinInputSource;
using platform::kwin::KwinMirror;

void sendEvents(int fd, std::initializer_list<std::array<int, 3>> events) {
  timeval now{};
  gettimeofday(&now, nullptr);
  for (auto [type, code, value] : events) {
    input_event event{};
    event.input_event_sec = now.tv_sec;
    event.input_event_usec = now.tv_usec;
    event.type = static_cast<std::uint16_t>(type);
    event.code = static_cast<std::uint16_t>(code);
    event.value = value;
    ASSERT_EQ(write(fd, &event, sizeof event), static_cast<ssize_t>(sizeof event));
  }
}

std::optional<std::string> sample(InputSampler& sampler, platform::InputSource& source) {
  return sampler.line(
      readInput(source), 1767225600.0, [&] { return secureInputOn(source); },
      [&] { return pointerLocation(source); },
      [&](std::uint32_t type) { return secondsSinceLast(source, type); });
}

TEST(KwinPointer, AnAltSuperClickCarriesWhereKwinsCursorIs) {
  KwinDesktop& kwin = sharedKwin();
  ScopedEnvironment environment(kwin.helperEnvironment());
  asio::io_context loop;
  KwinMirror session(loop);
  session.start();
  ASSERT_TRUE(runUntil(loop, [&] { return session.synchronise(); }));
  session.setPointerWanted(true);  // as while input counting is on

  char folder[] = "/tmp/tovrin-kwin-devices-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string device = std::string(folder) + "/event0";
  ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
  KwinInputSource source(session.pointer(), folder);
  readInput(source);  // opens the device, so its writer can
  int fd = open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  for (Point at : {Point{300, 200}, Point{2500, 700}}) {
    ASSERT_TRUE(kwin.movePointer(at.x, at.y));
    EXPECT_TRUE(runUntil(loop, [&] { return source.pointerLocation() == at; }))
        << "KWin's cursor at " << at.x << "," << at.y;
    InputSampler sampler;
    EXPECT_FALSE(sample(sampler, source).has_value());
    sendEvents(fd, {{EV_KEY, KEY_LEFTALT, 1}, {EV_KEY, KEY_LEFTMETA, 1}, {EV_SYN, SYN_REPORT, 0}});
    usleep(5000);
    EXPECT_TRUE(sample(sampler, source).has_value()) << "Option and Command held";
    sendEvents(fd, {{EV_KEY, BTN_LEFT, 1},
                    {EV_SYN, SYN_REPORT, 0},
                    {EV_KEY, BTN_LEFT, 0},
                    {EV_SYN, SYN_REPORT, 0}});
    usleep(5000);
    std::optional<std::string> line = sample(sampler, source);
    ASSERT_TRUE(line.has_value());
    json parsed = json::parse(*line);
    EXPECT_EQ(parsed["left"], 1) << *line;
    EXPECT_EQ(parsed["x"], at.x) << *line;
    EXPECT_EQ(parsed["y"], at.y) << *line;
    sendEvents(fd, {{EV_KEY, KEY_LEFTALT, 0}, {EV_KEY, KEY_LEFTMETA, 0}, {EV_SYN, SYN_REPORT, 0}});
    usleep(5000);
    sample(sampler, source);
  }
  close(fd);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovrin::testing
