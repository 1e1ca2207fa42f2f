#include "helper/platform/x11/x11_applications.h"

#include "helper/platform/linux/process_environment.h"

#include <algorithm>

namespace tovrin::platform::x11 {
namespace {

constexpr std::size_t maxIdentifierBytes = 255;

// An application id as Flatpak names them: letters, digits, '.', '_' and '-'.
bool plausibleIdentifier(std::string_view id) {
  return !id.empty() && id.size() <= maxIdentifierBytes &&
         std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
         });
}

// The desktop-entry id the process was started from, as its launcher recorded it.
std::optional<std::string> launchedFrom(pid_t pid, const std::vector<std::string>& directories) {
  std::optional<std::string> environment = processEnvironment(pid);
  if (!environment) return std::nullopt;
  auto file = environmentValue(*environment, "GIO_LAUNCHED_DESKTOP_FILE");
  auto filePid = environmentValue(*environment, "GIO_LAUNCHED_DESKTOP_FILE_PID");
  // Inherited by the launched process's own children, which are other programs.
  if (file && filePid && *filePid == std::to_string(pid)) {
    // Only the id is taken from the path; the entry itself is looked up among the
    // installed ones, never read from where the environment points.
    if (auto id = desktopIdOfPath(*file, directories); id && plausibleIdentifier(*id)) return id;
  }
  if (auto flatpak = environmentValue(*environment, "FLATPAK_ID");
      flatpak && plausibleIdentifier(*flatpak)) {
    return flatpak;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RunningApplication> X11Applications::runningApplication(pid_t pid) {
  if (!processRunning(pid)) return std::nullopt;
  RunningApplication application;
  application.processIdentifier = pid;
  const DesktopEntry* entry = nullptr;
  application.bundleIdentifier = launchedFrom(pid, entries_.directories());
  std::string windowClass = desktop_.windowClassOf(pid);
  if (application.bundleIdentifier) {
    entry = entries_.byId(*application.bundleIdentifier);
  } else if ((entry = entries_.byWindowClass(windowClass)) != nullptr) {
    application.bundleIdentifier = entry->id;
  }
  if (entry != nullptr && entry->name) {
    application.localizedName = entry->name;
  } else if (!windowClass.empty()) {
    application.localizedName = windowClass;
  } else if (std::string program = executableBaseName(pid); !program.empty()) {
    application.localizedName = program;
  }
  return application;
}

std::optional<RunningApplication> X11Applications::frontmostApplication() {
  if (!desktop_.synchronise()) return std::nullopt;
  pid_t pid = desktop_.frontmostPid();
  if (pid <= 0) return std::nullopt;
  return runningApplication(pid);
}

}  // namespace tovrin::platform::x11
