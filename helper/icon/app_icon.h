#pragma once
// Switching the custom icon of the application bundle that holds the helper, and
// telling the Dock tile plug-in which colour is now in force.

#include "helper/platform/defaults_suite.h"
#include "helper/platform/distributed_notifications.h"
#include "helper/platform/icon_service.h"
#include "helper/platform/process_info.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::icon {

inline constexpr std::string_view appIconChangedNotification = "com.tovrin.desktop.appIconChanged";
inline constexpr std::string_view dockTileColourKey = "colour";

inline constexpr std::string_view notInsideAppMessage = "the helper is not inside an app";
inline constexpr std::string_view foreignIconMessage = "the icon is not one of the app's resources";
inline constexpr std::string_view unreadableIconMessage = "cannot read the icon";
inline constexpr std::string_view iconNotSetMessage = "macOS did not set the icon";

// The bundle "X.app" when the executable lies directly in "X.app/Contents/Resources".
std::optional<std::string> enclosingApp(std::string_view executable);

// Why the icon may not be used for the bundle `app`, or nothing when it may: it must
// lie inside "<app>/Contents/Resources/" once "." and ".." are gone. No icon is fine.
std::optional<std::string> appIconRefusal(const std::optional<std::string>& icon,
                                          std::string_view app);

struct AppIconOutcome {
  std::optional<std::string> app;
  std::optional<std::string> error;  // absent on success
  bool operator==(const AppIconOutcome&) const = default;
};

struct AppIconServices {
  platform::ProcessInfo& process;
  platform::IconService& icons;
};

// Sets the bundle's custom icon to the picture `icon`, or removes it when absent.
AppIconOutcome setAppIcon(const std::optional<std::string>& icon, AppIconServices services);

// Stores the colour in the shared suite, when it opens. The plug-in is told of it by
// appIconChangedNotification (DockTileAnnouncer).
void storeDockTileColour(std::string_view colour, platform::Defaults& defaults);

// {"type":"appIcon","id":…,"ok":…,"app":…,"error":…}
std::string appIconLine(std::int64_t id, const std::optional<std::string>& app,
                        const std::optional<std::string>& error);

}  // namespace tovrin::icon
