#pragma once
// Running applications on the X desktop.
//
// Applications and their names follow the rule every Linux desktop shares
// (ApplicationIdentities), fed with the WM_CLASS classes of a process's managed windows,
// oldest first. The frontmost one owns the active window.

#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/shared/linux/mirror_applications.h"

namespace tovrin::platform::x11 {

std::vector<WindowNaming> managedWindowNamings(X11Mirror& desktop, pid_t pid);

class X11Applications final : public MirrorApplications<X11Mirror> {
 public:
  X11Applications(X11Mirror& desktop, DesktopEntries entries)
      : MirrorApplications(desktop, std::move(entries), managedWindowNamings,
                           [](X11Mirror& mirror) { return mirror.frontmostPid(); }) {}
};

}  // namespace tovrin::platform::x11
