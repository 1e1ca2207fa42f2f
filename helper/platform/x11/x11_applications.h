#pragma once
// Running applications on the X desktop.
//
// Applications and their names follow the rule every Linux desktop shares
// (ApplicationIdentities), fed with the WM_CLASS classes of a process's managed windows,
// oldest first. The frontmost one owns the active window.

#include "helper/platform/applications.h"
#include "helper/platform/linux/application_identities.h"
#include "helper/platform/x11/x11_desktop.h"

#include <functional>

namespace tovrin::platform::x11 {

class X11Applications final : public Applications {
 public:
  X11Applications(Desktop& desktop, DesktopEntries entries)
      : desktop_(desktop), identities_(std::move(entries)) {}

  std::optional<RunningApplication> runningApplication(pid_t pid) override;
  std::optional<RunningApplication> frontmostApplication() override;

  // Called each time frontmostApplication answers that there is none, outside timer
  // work.
  void onNoFrontmost(std::function<void()> callback) { noFrontmost_ = std::move(callback); }

 private:
  Desktop& desktop_;
  ApplicationIdentities identities_;
  std::function<void()> noFrontmost_;
};

}  // namespace tovrin::platform::x11
