#pragma once
// The platform services of the KWin backend, all read from the session's mirror.
//
// Window list: the windows on the current desktop that are not minimized, front to
// back in KWin's stacking order, XWayland windows included. Window number: a small
// number the helper gives each of KWin's window ids; owner: the window's pid; frame:
// KWin's frame geometry (decoration included); layer as layerOf says; opacity 1.
//
// Displays: KWin's outputs in its order, the one at 0,0 main (else the first), ids and
// UUID texts hashed from make, model, serial and name. Spaces: one per output, type 4
// while the frontmost ordinary window on it is fullscreen. The Dock: the largest strip
// that panels reserve on an output (its rectangle less its work area). Screen capture:
// never.
//
// Applications: named by the rule every Linux desktop shares (ApplicationIdentities)
// from the desktop-file name and resource class of the window with the lowest number.
// The frontmost application owns the active window.
//
// Input: counts, modifiers and idle time from the kernel's input devices, else the
// idle time from the compositor's idle notification; the pointer where KWin's cursor
// was when the script last reported it (nothing while KWin is not there). "listen" while a keyboard
// or pointer device is readable, "post" while KWin offers its fake-input protocol, "accessibility"
// while the accessibility bus answers.

#include "helper/platform/applications.h"
#include "helper/platform/backends/kwin/kwin_session.h"
#include "helper/platform/backends/sway/sway_applications.h"
#include "helper/platform/backends/sway/sway_input.h"
#include "helper/platform/display_source.h"
#include "helper/platform/input_source.h"
#include "helper/platform/permissions.h"
#include "helper/platform/shared/evdev/evdev_input.h"
#include "helper/platform/shared/linux/mirror_applications.h"
#include "helper/platform/window_server.h"
#include "helper/platform/window_source.h"

namespace tovrin::platform::kwin {

// Hands `sink` the window list of a mirror.
void readWindowRecords(const KwinState& state, WindowInfoSink& sink);

// The spaces and the Dock from the mirror as it stands.
std::unique_ptr<WindowServerLoader> makeKwinWindowServer(KwinSession& session);

class KwinApplications final : public MirrorApplications<KwinSession> {
 public:
  KwinApplications(KwinSession& session, DesktopEntries entries)
      : MirrorApplications(
            session, std::move(entries),
            [](KwinSession& mirror, pid_t pid) { return sway::viewNamings(mirror.tree(), pid); },
            [](KwinSession& mirror) { return mirror.tree().focusedPid; }) {}
};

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
  sway::SwayInputSource devices_;
  const std::shared_ptr<const KwinPointer> pointer_;
};

class KwinPermissions final : public Permissions {
 public:
  explicit KwinPermissions(std::string deviceFolder = evdev::defaultDeviceFolder)
      : deviceFolder_(std::move(deviceFolder)) {}
  bool preflightListenEventAccess() override;
  bool preflightPostEventAccess() override;
  bool isProcessTrusted() override;

 private:
  const std::string deviceFolder_;
};

}  // namespace tovrin::platform::kwin
