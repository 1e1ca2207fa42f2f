/*
 * Builds an application's identity from the compositor's mirrored tree, the installed desktop
 * entries and the process itself. Only the frontmost query synchronises the mirror first; a lookup
 * by pid takes it as it stands.
 */
#include "helper/platform/sway/sway_applications.h"

#include "helper/platform/linux/process_environment.h"

namespace tovrin::platform::sway {

std::optional<RunningApplication> SwayApplications::runningApplication(pid_t pid) {
  if (!lifetimes_.startTime(pid)) return std::nullopt;
  RunningApplication application;
  application.processIdentifier = pid;
  const SwayTree& tree = compositor_.tree();
  std::string appId, windowClass;
  if (auto found = tree.owners.find(pid); found != tree.owners.end()) {
    appId = found->second.appId;
    windowClass = found->second.windowClass;
  }
  const DesktopEntry* entry = nullptr;
  if (!appId.empty()) {
    // An app id without an entry does not fall back to the window class.
    entry = entries_.byId(appId);
  } else if (!windowClass.empty()) {
    entry = entries_.byWindowClass(windowClass);
  }
  if (entry != nullptr) application.bundleIdentifier = entry->id;
  if (entry != nullptr && entry->name) {
    application.localizedName = entry->name;
  } else if (!appId.empty()) {
    application.localizedName = appId;
  } else if (!windowClass.empty()) {
    application.localizedName = windowClass;
  } else if (std::string program = executableBaseName(pid); !program.empty()) {
    // Reached only when the process has neither app id nor class in the tree; if this is empty
    // too, the name stays unset.
    application.localizedName = program;
  }
  return application;
}

std::optional<RunningApplication> SwayApplications::frontmostApplication() {
  if (!compositor_.synchronise()) return std::nullopt;
  // Read after synchronise, which may replace the tree.
  pid_t pid = compositor_.tree().focusedPid;
  if (pid <= 0) return std::nullopt;
  return runningApplication(pid);
}

}  // namespace tovrin::platform::sway
