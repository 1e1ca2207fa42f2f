#pragma once
// Workspace notifications turned into event lines, keeping the identity cache and the
// frontmost tracker current and asking for a fullscreen check where the
// front application or the space may have changed. Main queue only.

#include "helper/apps/app_directory.h"
#include "helper/apps/frontmost_tracker.h"
#include "helper/platform/applications.h"
#include "helper/platform/clock.h"
#include "helper/platform/workspace_events.h"
#include "helper/protocol/line_writer.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// What the handlers touch; all of it lives for the process.
struct WorkspaceServices {
  LineSink& output;
  const platform::Clock& clock;
  AppDirectory& apps;
  FrontmostTracker& frontmost;
  // Asks for a fullscreen check soon: the frontmost application or the space changed.
  std::function<void()> checkFullscreenSoon;
};

// {"type":…,"bundleId":…,"pid":…,"appName":…,"ts":…}
std::string appEventLine(std::string_view type, const platform::RunningApplication& app, double ts);
// {"type":"spaceChanged","ts":…}
std::string spaceChangedLine(double ts);

// The four handlers. The application ones do nothing at all without an application.
void handleLaunch(const WorkspaceServices& services,
                  const std::optional<platform::RunningApplication>& app);
void handleActivation(const WorkspaceServices& services,
                      const std::optional<platform::RunningApplication>& app);
void handleTermination(const WorkspaceServices& services,
                       const std::optional<platform::RunningApplication>& app);
void handleSpaceChange(const WorkspaceServices& services);

// Registers the handlers for launches, activations, terminations and space changes, in
// that order, for the life of the process.
void observeWorkspace(platform::WorkspaceEvents& events, const WorkspaceServices& services);

}  // namespace tovrin
