#pragma once
// Running applications on the X desktop. A pid is a running application while its
// process exists. Its bundle identifier is the desktop-entry id it was launched from
// (GIO_LAUNCHED_DESKTOP_FILE, trusted only when GIO_LAUNCHED_DESKTOP_FILE_PID is the
// pid itself; FLATPAK_ID), else the installed entry matching the WM_CLASS class of its
// windows, else absent. Its name is that entry's Name, else the class, else the base
// name of its program. The frontmost one owns the active window.

#include "helper/platform/applications.h"
#include "helper/platform/linux/desktop_entries.h"
#include "helper/platform/x11/x11_desktop.h"

namespace tovrin::platform::x11 {

class X11Applications final : public Applications {
 public:
  X11Applications(Desktop& desktop, DesktopEntries entries)
      : desktop_(desktop), entries_(std::move(entries)) {}

  std::optional<RunningApplication> runningApplication(pid_t pid) override;
  std::optional<RunningApplication> frontmostApplication() override;

 private:
  Desktop& desktop_;
  DesktopEntries entries_;
};

}  // namespace tovrin::platform::x11
