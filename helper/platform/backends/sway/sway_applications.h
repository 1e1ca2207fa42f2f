#pragma once
// Running applications under the compositor, named by the rule every Linux desktop
// shares (ApplicationIdentities) from the app id and X11 class of the view with the
// lowest container id, so the identity does not change with the focus. The frontmost
// application owns the focused view; there is none while no view has the focus.

#include "helper/platform/backends/sway/sway_compositor.h"
#include "helper/platform/shared/linux/mirror_applications.h"

namespace tovrin::platform::sway {

// What the tree holds of the views of `pid`.
std::vector<WindowNaming> viewNamings(const SwayTree& tree, pid_t pid);

class SwayApplications final : public MirrorApplications<Compositor> {
 public:
  SwayApplications(Compositor& compositor, DesktopEntries entries)
      : MirrorApplications(
            compositor, std::move(entries),
            [](Compositor& mirror, pid_t pid) { return viewNamings(mirror.tree(), pid); },
            [](Compositor& mirror) { return mirror.tree().focusedPid; }) {}
};

}  // namespace tovrin::platform::sway
