#pragma once
// Input under a Wayland compositor, which gives clients no input events: counts and
// modifiers from the kernel's input devices; the idle time from them too while any is
// readable, else from the compositor's idle notification (coarse: known to within its
// threshold), else unknown (infinite). No pointer location, no secure input.
// Permissions: "listen" while a keyboard or pointer device is readable, "post" while
// the compositor offers the backend's protocol for posting input (sway's virtual
// keyboard, KWin's fake input), "accessibility" while the accessibility bus answers.

#include "helper/platform/input_source.h"
#include "helper/platform/permissions.h"
#include "helper/platform/shared/evdev/evdev_input.h"
#include "helper/platform/shared/wayland/wayland_client.h"

#include <chrono>
#include <memory>
#include <string>

namespace tovrin::platform::wayland {

class WaylandInputSource final : public InputSource {
 public:
  explicit WaylandInputSource(std::string deviceFolder = evdev::defaultDeviceFolder)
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

class WaylandPermissions final : public Permissions {
 public:
  // `postGlobal`: the compositor's global through which input is posted.
  explicit WaylandPermissions(std::string postGlobal,
                              std::string deviceFolder = evdev::defaultDeviceFolder)
      : postGlobal_(std::move(postGlobal)), deviceFolder_(std::move(deviceFolder)) {}
  bool preflightListenEventAccess() override;
  bool preflightPostEventAccess() override;
  bool isProcessTrusted() override;

 private:
  const std::string postGlobal_;
  const std::string deviceFolder_;
};

}  // namespace tovrin::platform::wayland
