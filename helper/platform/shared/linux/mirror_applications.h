#pragma once
// The running applications of every backend that mirrors its desktop, named by the rule
// every Linux desktop shares (ApplicationIdentities). The backend says what its mirror
// holds of a process's windows and which process owns the active one; the mirror owner
// brings the mirror up to date with `synchronise()` before the frontmost is read.

#include "helper/platform/applications.h"
#include "helper/platform/queues.h"
#include "helper/platform/shared/linux/application_identities.h"

#include <sys/types.h>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tovrin::platform {

template <class Mirror>
class MirrorApplications : public Applications {
 public:
  // What the mirror says of the windows of `pid`, the one naming it first.
  using Namings = std::vector<WindowNaming> (*)(Mirror& mirror, pid_t pid);
  // The owner of the active window; 0 for none.
  using Frontmost = pid_t (*)(Mirror& mirror);

  MirrorApplications(Mirror& mirror, DesktopEntries entries, Namings namings, Frontmost frontmost)
      : mirror_(mirror),
        identities_(std::move(entries)),
        namings_(namings),
        frontmost_(frontmost) {}

  std::optional<RunningApplication> runningApplication(pid_t pid) override {
    return identities_.identify(pid, [this, pid] { return namings_(mirror_, pid); });
  }

  std::optional<RunningApplication> frontmostApplication() override {
    std::optional<RunningApplication> application;
    if (mirror_.synchronise()) {
      if (pid_t pid = frontmost_(mirror_); pid > 0) application = runningApplication(pid);
    }
    // A timer's tick tells the host nothing, and may land in a brief passage through no
    // active window: only an answer to work the host asked for counts.
    if (!application && noFrontmost_ && !runningTimerWork()) noFrontmost_();
    return application;
  }

  // Called each time frontmostApplication answers that there is none, outside timer
  // work.
  void onNoFrontmost(std::function<void()> callback) { noFrontmost_ = std::move(callback); }

 private:
  Mirror& mirror_;
  ApplicationIdentities identities_;
  const Namings namings_;
  const Frontmost frontmost_;
  std::function<void()> noFrontmost_;
};

}  // namespace tovrin::platform
