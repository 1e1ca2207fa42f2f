#pragma once
// Running applications under a Wayland compositor, named by the rule every Linux
// desktop shares (ApplicationIdentities) from the app id and X11 class of the view with
// the lowest container id, so the identity does not change with the focus. The
// frontmost application owns the focused view; there is none while no view has the
// focus. The mirror owner gives its tree with `tree()`.

#include "helper/platform/shared/linux/mirror_applications.h"
#include "helper/platform/shared/wayland/tree_services.h"

#include <utility>

namespace tovrin::platform::wayland {

template <class Mirror>
class TreeApplications final : public MirrorApplications<Mirror> {
 public:
  TreeApplications(Mirror& mirror, DesktopEntries entries)
      : MirrorApplications<Mirror>(
            mirror, std::move(entries),
            [](Mirror& owner, pid_t pid) { return viewNamings(owner.tree(), pid); },
            [](Mirror& owner) { return owner.tree().focusedPid; }) {}
};

}  // namespace tovrin::platform::wayland
