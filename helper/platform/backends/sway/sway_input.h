#pragma once
// Input under the compositor, which gives clients no input events: counts and
// modifiers from the kernel's input devices; the idle time from them too while any is
// readable, else from the compositor's idle notification (coarse: known to within its
// threshold), else unknown (infinite). No pointer location, no secure input.
// Permissions: "listen" while a keyboard or pointer device is readable, "post" while
// the compositor offers the virtual keyboard protocol, "accessibility" while the
// accessibility bus answers.

#include "helper/platform/backends/sway/wayland_client.h"
#include "helper/platform/input_source.h"
#include "helper/platform/permissions.h"
#include "helper/platform/shared/evdev/evdev_input.h"

#include <chrono>
#include <memory>
#include <string>

namespace tovrin::platform::sway {

class SwayInputSource final : public InputSource {
 public:
  explicit SwayInputSource(std::string deviceFolder = evdev::defaultDeviceFolder)
      : devices_(std::move(deviceFolder)) {}

  std::uint64_t flagsState() override { return devices_.flagsState(); }
  std::uint32_t counterForEventType(std::uint32_t type) override {
    return devices_.counterForEventType(type);
  }
  bool isSecureEventInputEnabled() override { return false; }
  std::optional<Point> pointerLocation() override { return std::nullopt; }
  double secondsSinceLastEventType(std::uint32_t type) override;

 private:
  evdev::EvdevInput devices_;
  std::unique_ptr<CompositorIdle> idle_;
  std::chrono::steady_clock::time_point idleTriedAt_{};
  bool idleTried_ = false;
};

class SwayPermissions final : public Permissions {
 public:
  explicit SwayPermissions(std::string deviceFolder = evdev::defaultDeviceFolder)
      : deviceFolder_(std::move(deviceFolder)) {}
  bool preflightListenEventAccess() override;
  bool preflightPostEventAccess() override;
  bool isProcessTrusted() override;

 private:
  const std::string deviceFolder_;
};

}  // namespace tovrin::platform::sway
