#include "helper/platform/shared/linux/application_identities.h"

#include "helper/platform/shared/linux/process_environment.h"

#include <algorithm>

namespace tovrin::platform {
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

ApplicationIdentities::LaunchedFrom ApplicationIdentities::readLaunch(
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

const ApplicationIdentities::LaunchedFrom& ApplicationIdentities::launchOf(
    pid_t pid, std::uint64_t startTime) {
  auto found = launches_.find(pid);
  if (found == launches_.end() || found->second.startTime != startTime) {
    if (found == launches_.end() && launches_.size() >= maxRememberedLaunches) launches_.clear();
    Launch& launch = launches_[pid];
    launch = {readLaunch(pid, entries_.directories()), startTime};
    return launch.launched;
  }
  return found->second.launched;
}

std::optional<RunningApplication> ApplicationIdentities::identify(
    pid_t pid, const std::function<std::vector<WindowNaming>()>& windowsOf) {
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

  std::vector<WindowNaming> windows = windowsOf();
  LaunchedFrom launched = launchOf(pid, *startTime);
  bool launchedAsEntry = launched.ownEntry && entries_.byId(*launched.ownEntry) != nullptr;
  if (windows.empty() && !launchedAsEntry) return std::nullopt;  // not an application
  launches_.erase(pid);

  RunningApplication identity =
      decide(pid, windows, launched.ownEntry ? launched.ownEntry : launched.flatpak);
  remember(pid, *startTime, identity);
  return identity;
}

RunningApplication ApplicationIdentities::decide(pid_t pid,
                                                 const std::vector<WindowNaming>& windows,
                                                 std::optional<std::string> launchedId) {
  RunningApplication application;
  application.processIdentifier = pid;
  const DesktopEntry* entry = nullptr;
  if (launchedId) {
    entry = entries_.byId(*launchedId);
    application.bundleIdentifier = std::move(launchedId);
  } else {
    for (const WindowNaming& window : windows) {
      if (!window.appId.empty()) entry = entries_.byId(window.appId);
      if (entry == nullptr) entry = entries_.byWindowClass(window.windowClass);
      if (entry != nullptr) {
        application.bundleIdentifier = entry->id;
        break;
      }
    }
  }
  auto firstOf = [&windows](std::string WindowNaming::*text) -> const std::string* {
    for (const WindowNaming& window : windows) {
      if (!(window.*text).empty()) return &(window.*text);
    }
    return nullptr;
  };
  if (entry != nullptr && entry->name) {
    application.localizedName = entry->name;
  } else if (const std::string* appId = firstOf(&WindowNaming::appId)) {
    application.localizedName = *appId;
  } else if (const std::string* windowClass = firstOf(&WindowNaming::windowClass)) {
    application.localizedName = *windowClass;
  } else if (std::string program = executableBaseName(pid); !program.empty()) {
    application.localizedName = program;
  }
  return application;
}

void ApplicationIdentities::remember(pid_t pid, std::uint64_t startTime,
                                     const RunningApplication& identity) {
  sweep_.beforeAdding(known_, lifetimes_);
  if (known_.size() >= maxRememberedApplications) return;
  known_[pid] = Known{identity, startTime};
}

}  // namespace tovrin::platform
