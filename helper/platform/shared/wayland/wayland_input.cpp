#include "helper/platform/shared/wayland/wayland_input.h"

#include "helper/platform/shared/linux/accessibility_bus.h"

#include <algorithm>
#include <limits>

namespace tovrin::platform::wayland {
namespace {

// The idle notification's threshold: the idle time is known to within it.
constexpr std::chrono::milliseconds idleThreshold{1000};
constexpr std::chrono::milliseconds waylandTimeout{500};
// A compositor without the protocol (or gone) is asked again this seldom.
constexpr std::chrono::seconds idleRetryInterval{10};

}  // namespace

double WaylandInputSource::secondsSinceLastEventType(std::uint32_t type) {
  if (devices_.deviceCount() > 0) return devices_.secondsSinceLastEventType(type);
  if (type != eventType::anyInput) return std::numeric_limits<double>::infinity();
  auto now = std::chrono::steady_clock::now();
  if (!idle_ && (!idleTried_ || now - idleTriedAt_ >= idleRetryInterval)) {
    idleTried_ = true;
    idleTriedAt_ = now;
    idle_ = CompositorIdle::open(idleThreshold, waylandTimeout);
  }
  if (idle_) {
    if (std::optional<double> seconds = idle_->secondsIdle()) return *seconds;
    idle_.reset();
  }
  return std::numeric_limits<double>::infinity();
}

bool WaylandPermissions::preflightListenEventAccess() {
  return evdev::inputDevicesReadable(deviceFolder_);
}

bool WaylandPermissions::preflightPostEventAccess() {
  auto globals = waylandGlobals(waylandTimeout);
  return globals && std::find(globals->begin(), globals->end(), postGlobal_) != globals->end();
}

bool WaylandPermissions::isProcessTrusted() {
  return accessibilityBusAnswers();
}

}  // namespace tovrin::platform::wayland
