#pragma once
// Running applications on the X desktop.
//
// An application is a process that owns or has owned a managed window, or one whose own
// launch environment names an installed desktop entry (GIO_LAUNCHED_DESKTOP_FILE, with
// GIO_LAUNCHED_DESKTOP_FILE_PID the pid itself). Any other process is none.
//
// Its identity is decided once, when it is first seen as an application, and kept until
// it exits, whatever windows it maps later:
// - the bundle identifier is the desktop-entry id it was launched from (as above, or
//   FLATPAK_ID); else the id of the installed entry that the WM_CLASS class of its
//   oldest managed window matches, else of the next window's class that matches one;
//   else absent. An entry's match wins over a bare class;
// - the name is that entry's Name; else the class of its oldest managed window that has
//   one; else the base name of its program.
// The frontmost one owns the active window.

#include "helper/platform/applications.h"
#include "helper/platform/linux/desktop_entries.h"
#include "helper/platform/linux/process_lifetimes.h"
#include "helper/platform/x11/x11_desktop.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace tovrin::platform::x11 {

class X11Applications final : public Applications {
 public:
  X11Applications(Desktop& desktop, DesktopEntries entries)
      : desktop_(desktop), entries_(std::move(entries)) {}

  std::optional<RunningApplication> runningApplication(pid_t pid) override;
  std::optional<RunningApplication> frontmostApplication() override;

  // Called each time frontmostApplication answers that there is none, outside timer
  // work.
  void onNoFrontmost(std::function<void()> callback) { noFrontmost_ = std::move(callback); }

 private:
  struct Known {
    RunningApplication identity;
    std::uint64_t startTime = 0;  // tells a later process under the same pid apart
  };
  struct LaunchedFrom {
    std::optional<std::string> ownEntry;  // recorded by its launcher for this very process
    std::optional<std::string> flatpak;   // shared by every process of the sandbox
  };
  struct Launch {
    LaunchedFrom launched;
    std::uint64_t startTime = 0;
  };

  // What the launch environment says, read once per process: a window owner that is no
  // application (the window manager's own windows) is asked about on every snapshot.
  const LaunchedFrom& launchOf(pid_t pid, std::uint64_t startTime);
  static LaunchedFrom readLaunch(pid_t pid, const std::vector<std::string>& directories);

  RunningApplication decide(pid_t pid, const std::vector<std::string>& classes,
                            std::optional<std::string> launchedId);
  void remember(pid_t pid, std::uint64_t startTime, const RunningApplication& identity);

  Desktop& desktop_;
  DesktopEntries entries_;
  ProcessLifetimes lifetimes_;  // the pid-reuse check, without /proc while a process runs
  std::unordered_map<pid_t, Known> known_;
  std::unordered_map<pid_t, Launch> launches_;  // of processes not (yet) applications
  ExitedProcessSweep sweep_;                    // of known_
  std::function<void()> noFrontmost_;
};

}  // namespace tovrin::platform::x11
