#pragma once
// Input counts from the kernel's input devices (evdev), for desktops whose compositor
// gives clients no input: every readable keyboard and pointer device in a folder
// (normally /dev/input, where reading needs, on most distributions, membership of the
// group "input"). Devices that appear or go away in the folder are picked up (inotify;
// a folder that does not exist yet is looked at again every few seconds); counts of a
// device that went away stay in the totals.
//
// Counted: presses of keys that are not modifiers (repeats are not presses), left,
// right and other button presses, and wheel steps, vertical and horizontal, with
// high-resolution steps summed into whole ones (a device that sends them has its
// legacy steps ignored). Key codes are looked at only to tell modifiers from other
// keys; none is kept. Modifiers (Shift, Control, Alt as Option, Super as Command) are
// those held on any device. The pointer's location is not known (the kernel has only
// motion); secure input is never on. The time since the last event is that of the
// newest event read, by its kernel time stamp where that is plausible.
//
// When a device's buffer overflowed (SYN_DROPPED) the events up to the next SYN_REPORT
// are passed over and the keys held are read from the device again, so a modifier
// released meanwhile is not held for ever.
//
// Devices are read without waiting, when the input queue asks: nothing runs between
// samples. Calls come from one thread at a time.

#include "helper/platform/input_source.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::platform::evdev {

inline constexpr const char* defaultDeviceFolder = "/dev/input";

// The modifier flags (eventFlagMask) of the keys held on an open device now, or nothing
// when the device cannot tell.
using HeldModifiers = std::function<std::optional<std::uint64_t>(int fd)>;
// From the device's key state (EVIOCGKEY).
std::optional<std::uint64_t> readHeldModifiers(int fd);

class EvdevInput final : public InputSource {
 public:
  explicit EvdevInput(std::string folder = defaultDeviceFolder,
                      HeldModifiers heldModifiers = readHeldModifiers);
  ~EvdevInput() override;
  EvdevInput(const EvdevInput&) = delete;
  EvdevInput& operator=(const EvdevInput&) = delete;

  std::uint64_t flagsState() override;
  std::uint32_t counterForEventType(std::uint32_t type) override;
  bool isSecureEventInputEnabled() override { return false; }
  std::optional<Point> pointerLocation() override { return std::nullopt; }
  double secondsSinceLastEventType(std::uint32_t type) override;

  // How many keyboard or pointer devices are open now.
  std::size_t deviceCount();

  struct Device;

 private:
  void pump();
  void rescan();
  // Reads what the device has, then hands each event to the handler of its kind.
  void drain(Device& device);
  void onEvent(Device& device, std::uint16_t type, std::uint16_t code, std::int32_t value,
               double stamp);
  void onSync(Device& device, std::uint16_t code, double stamp);
  void onKey(Device& device, std::uint16_t code, std::int32_t value, double stamp);

  std::string folder_;
  HeldModifiers heldModifiers_;
  int inotify_ = -1;
  std::chrono::steady_clock::time_point pumpedAt_{};
  std::chrono::steady_clock::time_point scannedAt_{};
  bool scanned_ = false;
  std::vector<std::unique_ptr<Device>> devices_;
  std::uint32_t keys_ = 0, left_ = 0, right_ = 0, other_ = 0, scrolls_ = 0;
  // Wall-clock seconds of the newest event of each kind; -inf before any.
  double lastKey_, lastLeft_, lastRight_, lastOther_, lastScroll_, lastAny_;
};

// Whether at least one keyboard or pointer device in `folder` can be opened for
// reading now. Safe from any thread.
bool inputDevicesReadable(const std::string& folder = defaultDeviceFolder);

}  // namespace tovrin::platform::evdev
