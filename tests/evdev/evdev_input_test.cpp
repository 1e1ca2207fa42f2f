// The evdev reader against named pipes in a folder of its own: the pipes carry the
// kernel's input_event records, as /dev/input/event* nodes do.

#include "helper/platform/shared/evdev/evdev_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::platform::evdev {
namespace {

namespace mask = eventFlagMask;

// Each test gets an empty folder in which named pipes play the device nodes. The order matters:
// `plug` makes the pipe, the reader must then open it, and only after that can `send` write to it.
class DeviceFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char templ[] = "/tmp/tovrin-evdev-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder_ = templ;
  }
  void TearDown() override {
    for (auto& [name, fd] : writers_) close(fd);
    std::filesystem::remove_all(folder_);
  }

  // A device node; its writer opens once the reader has it open.
  void plug(const std::string& name) { ASSERT_EQ(mkfifo((folder_ + "/" + name).c_str(), 0600), 0); }
  // Call this only for a device that `send` has already written to; for another name the map would
  // supply descriptor 0, and that would be closed. Records already in the pipe stay readable for a
  // reader that has it open.
  void unplug(const std::string& name) {
    close(writers_[name]);
    writers_.erase(name);
    std::filesystem::remove(folder_ + "/" + name);
  }

  void send(const std::string& name, std::vector<std::array<int, 3>> events) {
    if (!writers_.contains(name)) {
      // With O_NONBLOCK, opening a pipe for writing fails at once if nobody has it open for
      // reading, where a blocking open would hang the test.
      int fd = open((folder_ + "/" + name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(fd, 0) << "the reader has not opened " << name;
      writers_[name] = fd;
    }
    std::vector<input_event> records;
    // All records of one call share this time, taken from the current clock so that the
    // seconds-since checks get a small value.
    timeval now{};
    gettimeofday(&now, nullptr);
    for (auto [type, code, value] : events) {
      input_event event{};
      event.input_event_sec = now.tv_sec;
      event.input_event_usec = now.tv_usec;
      event.type = static_cast<std::uint16_t>(type);
      event.code = static_cast<std::uint16_t>(code);
      event.value = value;
      records.push_back(event);
    }
    std::size_t bytes = records.size() * sizeof(input_event);
    ASSERT_EQ(write(writers_[name], records.data(), bytes), static_cast<ssize_t>(bytes));
  }

  // Tells the reader it is a new sample (calls close together are one sample).
  void nextSample() { usleep(5000); }

  std::string folder_;
  // Writers stay open between sends, because a pipe whose last writer has closed reads as end of
  // file.
  std::map<std::string, int> writers_;
};

// As in the kernel's records, `value` is 1 for a press, 0 for a release and 2 for an automatic
// repeat.
std::array<int, 3> key(int code, int value) {
  return {EV_KEY, code, value};
}
std::array<int, 3> rel(int code, int value) {
  return {EV_REL, code, value};
}
// Closes a group of events that belong to the same moment.
const std::array<int, 3> syn = {EV_SYN, SYN_REPORT, 0};

TEST_F(DeviceFolder, CountsKeysButNotModifiersRepeatsOrReleases) {
  plug("event0");
  EvdevInput input(folder_);
  ASSERT_EQ(input.deviceCount(), 1u);
  // Before the first event there is no time to measure from, so the answer is infinity and not 0.
  EXPECT_TRUE(std::isinf(input.secondsSinceLastEventType(eventType::anyInput)));
  // Of these, only the first press of A, F5 and volume up count, which makes 3. Shift, control,
  // alt, meta and caps lock are modifiers, and A's repeat and release add nothing.
  send("event0", {key(KEY_LEFTSHIFT, 1), syn, key(KEY_A, 1), syn, key(KEY_A, 2), syn, key(KEY_A, 0),
                  syn, key(KEY_LEFTCTRL, 1), key(KEY_RIGHTALT, 1), key(KEY_LEFTMETA, 1),
                  key(KEY_CAPSLOCK, 1), syn, key(KEY_F5, 1), syn, key(KEY_VOLUMEUP, 1), syn});
  nextSample();
  std::uint64_t flags = input.flagsState();
  EXPECT_EQ(flags & (mask::shift | mask::control | mask::alternate | mask::command),
            mask::shift | mask::control | mask::alternate | mask::command);
  EXPECT_EQ(input.counterForEventType(eventType::keyDown), 3u) << "A, F5 and volume up";
  EXPECT_LT(input.secondsSinceLastEventType(eventType::keyDown), 5.0);

  // The meta key is left out on purpose and stays held, so the command flag must survive while the
  // other three clear.
  send("event0", {key(KEY_LEFTSHIFT, 0), key(KEY_LEFTCTRL, 0), key(KEY_RIGHTALT, 0), syn});
  nextSample();
  EXPECT_EQ(input.flagsState() & (mask::shift | mask::control | mask::alternate), 0u);
  EXPECT_EQ(input.flagsState() & mask::command, mask::command);
  EXPECT_EQ(input.counterForEventType(eventType::keyDown), 3u);
}

TEST_F(DeviceFolder, CountsButtonsAndWholeWheelSteps) {
  plug("event1");  // a wheel of whole steps
  plug("event2");  // a high-resolution wheel, which sends both kinds
  EvdevInput input(folder_);
  ASSERT_EQ(input.deviceCount(), 2u);
  // Middle and side both count as other buttons, which gives 2, and the pointer movement counts as
  // nothing. Wheel steps add up by size whatever their direction: 1 + 2 + 1 = 4.
  send("event1", {key(BTN_LEFT, 1), syn, key(BTN_LEFT, 0), syn, key(BTN_RIGHT, 1), syn,
                  key(BTN_MIDDLE, 1), syn, key(BTN_SIDE, 1), syn, rel(REL_X, 5), syn,
                  rel(REL_WHEEL, 1), syn, rel(REL_WHEEL, -2), syn, rel(REL_HWHEEL, 1), syn});
  // 120 units make one step, so 60 + 60 + 120 gives 2, and the 30 sideways units do not fill
  // another. The whole-step event comes once after and once before its high-resolution partner, so
  // the order within a group must not matter.
  send("event2",
       {rel(REL_WHEEL_HI_RES, 60), syn, rel(REL_WHEEL_HI_RES, 60), rel(REL_WHEEL, 1), syn,
        rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120), syn, rel(REL_HWHEEL_HI_RES, -30), syn});
  nextSample();
  EXPECT_EQ(input.counterForEventType(eventType::leftMouseDown), 1u);
  EXPECT_EQ(input.counterForEventType(eventType::rightMouseDown), 1u);
  EXPECT_EQ(input.counterForEventType(eventType::otherMouseDown), 2u);
  EXPECT_EQ(input.counterForEventType(eventType::scrollWheel), 4u + 2u)
      << "1 + 2 + 1 whole steps, and 240 high-resolution units with their legacy steps ignored";
  EXPECT_EQ(input.counterForEventType(eventType::keyDown), 0u);
}

// A pipe has no key state to ask, so the test holds the keys the device would report.
TEST_F(DeviceFolder, AfterALostBufferTheFrameIsPassedOverAndHeldKeysAreReadAgain) {
  plug("event0");
  std::optional<std::uint64_t> held = 0;
  int asked = 0;
  EvdevInput input(folder_, [&](int) {
    ++asked;
    return held;
  });
  ASSERT_EQ(input.deviceCount(), 1u);
  send("event0", {key(KEY_LEFTSHIFT, 1), syn, key(KEY_A, 1), syn});
  nextSample();
  ASSERT_EQ(input.flagsState() & mask::shift, mask::shift);
  ASSERT_EQ(input.counterForEventType(eventType::keyDown), 1u);

  // Shift went up and Control down while the buffer was full; the frame's rest is torn.
  held = mask::control;
  const int askedBefore = asked;
  send("event0", {{EV_SYN, SYN_DROPPED, 0}, key(KEY_B, 1), rel(REL_WHEEL, 3), syn});
  nextSample();
  EXPECT_EQ(input.flagsState() & (mask::shift | mask::control), mask::control);
  EXPECT_EQ(asked, askedBefore + 1);
  EXPECT_EQ(input.counterForEventType(eventType::keyDown), 1u);
  EXPECT_EQ(input.counterForEventType(eventType::scrollWheel), 0u);

  // Read as before once the frame is over; a device that cannot tell holds nothing.
  held.reset();
  send("event0", {key(KEY_C, 1), syn, {EV_SYN, SYN_DROPPED, 0}, syn});
  nextSample();
  EXPECT_EQ(input.counterForEventType(eventType::keyDown), 2u);
  EXPECT_EQ(input.flagsState() & mask::control, 0u);
}

TEST_F(DeviceFolder, PicksUpPluggedDevicesAndKeepsCountsOfRemovedOnes) {
  plug("event0");
  plug("mouse0");  // not an event node
  EvdevInput input(folder_);
  ASSERT_EQ(input.deviceCount(), 1u);
  EXPECT_TRUE(inputDevicesReadable(folder_));
  // Shift is never released here, so it is still held when the device is unplugged further down.
  send("event0", {key(KEY_B, 1), syn, key(KEY_LEFTSHIFT, 1), syn});

  plug("event7");
  nextSample();
  // This query also makes the reader find and open event7; the `send` below would fail without it.
  ASSERT_EQ(input.deviceCount(), 2u);
  send("event7", {key(KEY_C, 1), syn});
  nextSample();
  EXPECT_EQ(input.counterForEventType(eventType::keyDown), 2u);

  // Events written before the removal still count; the modifiers it held do not.
  send("event0", {key(KEY_D, 1), syn});
  unplug("event0");
  nextSample();
  EXPECT_EQ(input.deviceCount(), 1u);
  EXPECT_EQ(input.counterForEventType(eventType::keyDown), 3u);
  EXPECT_EQ(input.flagsState() & mask::shift, 0u);

  // The last node goes, and a folder without event nodes counts as unreadable, just like one that
  // does not exist.
  unplug("event7");
  nextSample();
  EXPECT_EQ(input.deviceCount(), 0u);
  EXPECT_FALSE(inputDevicesReadable(folder_));
  EXPECT_FALSE(inputDevicesReadable(folder_ + "/missing"));
}

}  // namespace
}  // namespace tovrin::platform::evdev
