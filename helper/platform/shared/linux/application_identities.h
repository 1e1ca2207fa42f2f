#pragma once
// Which processes are applications on a Linux desktop, and what they are called: one
// rule for every desktop backend, fed with what that desktop says of a process's windows.
//
// An application is a process that owns or has owned a window, or one whose own launch
// environment names an installed desktop entry (GIO_LAUNCHED_DESKTOP_FILE, with
// GIO_LAUNCHED_DESKTOP_FILE_PID the pid itself). Any other process is none: the init
// process, daemons and shells have no names.
//
// Its identity is decided once, when it is first seen as an application, and kept until
// it exits, whatever windows it maps later:
// - the bundle identifier is the desktop-entry id it was launched from (as above, or
//   FLATPAK_ID); else, window by window in the order given, the installed entry with the
//   window's app id, else the entry its class matches; else absent;
// - the name is that entry's Name; else the first app id; else the first class; else the
//   base name of its program.

#include "helper/platform/applications.h"
#include "helper/platform/shared/linux/desktop_entries.h"
#include "helper/platform/shared/linux/process_lifetimes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovrin::platform {

// What a desktop says of one window of a process; either text may be empty.
struct WindowNaming {
  std::string appId;        // a desktop-entry id (a Wayland app id, a desktop-file name)
  std::string windowClass;  // the X11 class, or a resource class
};

class ApplicationIdentities {
 public:
  explicit ApplicationIdentities(DesktopEntries entries) : entries_(std::move(entries)) {}

  // `windowsOf` lists the process's windows, the one that speaks for it first; it is
  // called only while the process has no identity yet.
  std::optional<RunningApplication> identify(
      pid_t pid, const std::function<std::vector<WindowNaming>()>& windowsOf);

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
  // application (a window manager's own windows) is asked about on every snapshot.
  const LaunchedFrom& launchOf(pid_t pid, std::uint64_t startTime);
  static LaunchedFrom readLaunch(pid_t pid, const std::vector<std::string>& directories);

  RunningApplication decide(pid_t pid, const std::vector<WindowNaming>& windows,
                            std::optional<std::string> launchedId);
  void remember(pid_t pid, std::uint64_t startTime, const RunningApplication& identity);

  DesktopEntries entries_;
  ProcessLifetimes lifetimes_;  // the pid-reuse check, without /proc while a process runs
  std::unordered_map<pid_t, Known> known_;
  std::unordered_map<pid_t, Launch> launches_;  // of processes not (yet) applications
  ExitedProcessSweep sweep_;                    // of known_
};

}  // namespace tovrin::platform
