#pragma once
// Running applications under the compositor, named by the rule every Linux desktop
// shares (ApplicationIdentities) from the app id and X11 class of the view with the
// lowest container id, so the identity does not change with the focus. The frontmost
// application owns the focused view; there is none while no view has the focus.

#include "helper/platform/applications.h"
#include "helper/platform/linux/application_identities.h"
#include "helper/platform/sway/sway_compositor.h"

namespace tovrin::platform::sway {

class SwayApplications final : public Applications {
 public:
  SwayApplications(Compositor& compositor, DesktopEntries entries)
      : compositor_(compositor), identities_(std::move(entries)) {}

  std::optional<RunningApplication> runningApplication(pid_t pid) override;
  std::optional<RunningApplication> frontmostApplication() override;

 private:
  Compositor& compositor_;
  ApplicationIdentities identities_;
};

}  // namespace tovrin::platform::sway
