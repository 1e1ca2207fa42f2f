#pragma once
// Running applications on a GNOME Shell desktop, named by the rule every Linux desktop
// shares (ApplicationIdentities) from the Shell's application ids (those of desktop
// entries) and the classes of their windows, front to back; the frontmost one owns the
// focused window.

#include "helper/platform/backends/gnome/gnome_mirror.h"
#include "helper/platform/shared/linux/mirror_applications.h"

#include <vector>

namespace tovrin::platform::gnome {

// What the Shell says of the windows of `pid`, top of the stack first.
std::vector<WindowNaming> shellWindowNamings(GnomeMirror& client, pid_t pid);

class GnomeApplications final : public MirrorApplications<GnomeMirror> {
 public:
  GnomeApplications(GnomeMirror& client, DesktopEntries entries)
      : MirrorApplications(client, std::move(entries), shellWindowNamings,
                           [](GnomeMirror& mirror) { return mirror.state().focusedPid(); }) {}
};

}  // namespace tovrin::platform::gnome
