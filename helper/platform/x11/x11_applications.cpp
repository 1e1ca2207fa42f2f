#include "helper/platform/x11/x11_applications.h"

#include "helper/platform/asio/asio_dispatch.h"

#include "helper/platform/linux/process_environment.h"

#include <algorithm>

namespace tovrin::platform::x11 {
namespace {

constexpr std::size_t maxIdentifierBytes = 255;
// Exited applications are swept out as the map grows (sweep_); beyond this cap no more
// are remembered (their identity is decided afresh).
constexpr std::size_t maxRememberedApplications = 4096;
// Far more window owners than a desktop has; a stream of other pids empties it.
constexpr std::size_t maxRememberedLaunches = 256;

// An application id as Flatpak names them: letters, digits, '.', '_' and '-'.
bool plausibleIdentifier(std::string_view id) {
  return !id.empty() && id.size() <= maxIdentifierBytes &&
         std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
         });
}

}  // namespace

X11Applications::LaunchedFrom X11Applications::readLaunch(
    pid_t pid, const std::vector<std::string>& directories) {
  LaunchedFrom launched;
  std::optional<std::string> environment = processEnvironment(pid);
  if (!environment) return launched;
  auto file = environmentValue(*environment, "GIO_LAUNCHED_DESKTOP_FILE");
  auto filePid = environmentValue(*environment, "GIO_LAUNCHED_DESKTOP_FILE_PID");
  // Inherited by the launched process's own children, which are other programs.
  if (file && filePid && *filePid == std::to_string(pid)) {
    // Only the id is taken from the path; the entry itself is looked up among the
    // installed ones, never read from where the environment points.
    if (auto id = desktopIdOfPath(*file, directories); id && plausibleIdentifier(*id))
      launched.ownEntry = id;
  }
  if (auto flatpak = environmentValue(*environment, "FLATPAK_ID");
      flatpak && plausibleIdentifier(*flatpak)) {
    launched.flatpak = flatpak;
  }
  return launched;
}

const X11Applications::LaunchedFrom& X11Applications::launchOf(pid_t pid, std::uint64_t startTime) {
  auto found = launches_.find(pid);
  if (found == launches_.end() || found->second.startTime != startTime) {
    if (found == launches_.end() && launches_.size() >= maxRememberedLaunches) launches_.clear();
    Launch& launch = launches_[pid];
    launch = {readLaunch(pid, entries_.directories()), startTime};
    return launch.launched;
  }
  return found->second.launched;
}

std::optional<RunningApplication> X11Applications::runningApplication(pid_t pid) {
  std::optional<std::uint64_t> startTime = lifetimes_.startTime(pid);
  if (!startTime) {
    known_.erase(pid);
    launches_.erase(pid);
    return std::nullopt;
  }
  if (auto found = known_.find(pid); found != known_.end()) {
    if (found->second.startTime == *startTime) return found->second.identity;
    known_.erase(found);  // the pid of an application that exited, used again
  }

  std::vector<std::string> classes = desktop_.managedWindowClassesOf(pid);
  LaunchedFrom launched = launchOf(pid, *startTime);
  bool launchedAsEntry = launched.ownEntry && entries_.byId(*launched.ownEntry) != nullptr;
  if (classes.empty() && !launchedAsEntry) return std::nullopt;  // not an application
  launches_.erase(pid);

  RunningApplication identity =
      decide(pid, classes, launched.ownEntry ? launched.ownEntry : launched.flatpak);
  remember(pid, *startTime, identity);
  return identity;
}

RunningApplication X11Applications::decide(pid_t pid, const std::vector<std::string>& classes,
                                           std::optional<std::string> launchedId) {
  RunningApplication application;
  application.processIdentifier = pid;
  const DesktopEntry* entry = nullptr;
  if (launchedId) {
    entry = entries_.byId(*launchedId);
    application.bundleIdentifier = std::move(launchedId);
  } else {
    for (const std::string& wmClass : classes) {
      if ((entry = entries_.byWindowClass(wmClass)) != nullptr) {
        application.bundleIdentifier = entry->id;
        break;
      }
    }
  }
  auto named = std::find_if(classes.begin(), classes.end(),
                            [](const std::string& wmClass) { return !wmClass.empty(); });
  if (entry != nullptr && entry->name) {
    application.localizedName = entry->name;
  } else if (named != classes.end()) {
    application.localizedName = *named;
  } else if (std::string program = executableBaseName(pid); !program.empty()) {
    application.localizedName = program;
  }
  return application;
}

void X11Applications::remember(pid_t pid, std::uint64_t startTime,
                               const RunningApplication& identity) {
  sweep_.beforeAdding(known_, lifetimes_);
  if (known_.size() >= maxRememberedApplications) return;
  known_[pid] = Known{identity, startTime};
}

std::optional<RunningApplication> X11Applications::frontmostApplication() {
  std::optional<RunningApplication> application;
  if (desktop_.synchronise()) {
    if (pid_t pid = desktop_.frontmostPid(); pid > 0) application = runningApplication(pid);
  }
  // A timer's tick tells the host nothing, and may land in the window manager's brief
  // passage through no active window: only an answer to work the host asked for counts.
  if (!application && noFrontmost_ && !AsioDispatch::runningTimerWork()) noFrontmost_();
  return application;
}

}  // namespace tovrin::platform::x11
