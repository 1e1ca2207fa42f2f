#pragma once
// Input under KWin: counts, modifiers and idle time as on every Wayland desktop (see
// wayland_input.h), and the pointer where KWin's cursor was when the script last
// reported it (nothing while KWin is not there).

#include "helper/platform/backends/kwin/kwin_mirror.h"
#include "helper/platform/input_source.h"
#include "helper/platform/shared/evdev/evdev_input.h"
#include "helper/platform/shared/wayland/wayland_input.h"

#include <memory>
#include <string>

namespace tovrin::platform::kwin {

// Called from the input queue only, like the input source it wraps.
class KwinInputSource final : public InputSource {
 public:
  explicit KwinInputSource(std::shared_ptr<const KwinPointer> pointer,
                           std::string deviceFolder = evdev::defaultDeviceFolder)
      : devices_(std::move(deviceFolder)), pointer_(std::move(pointer)) {}

  std::uint64_t flagsState() override { return devices_.flagsState(); }
  std::uint32_t counterForEventType(std::uint32_t type) override {
    return devices_.counterForEventType(type);
  }
  bool isSecureEventInputEnabled() override { return devices_.isSecureEventInputEnabled(); }
  std::optional<Point> pointerLocation() override { return pointer_->get(); }
  double secondsSinceLastEventType(std::uint32_t type) override {
    return devices_.secondsSinceLastEventType(type);
  }

 private:
  wayland::WaylandInputSource devices_;
  const std::shared_ptr<const KwinPointer> pointer_;
};

}  // namespace tovrin::platform::kwin
