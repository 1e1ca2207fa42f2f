#pragma once
// TovrinDockTilePlugIn: draws the application's Dock tile in the colour the helper last
// chose. It reads the colour from the shared suite when it is given a tile and redraws
// on each announcement; with no colour or no picture it draws the application's icon.

#include "docktile/platform/bundle_location.h"
#include "docktile/platform/defaults_reader.h"
#include "docktile/platform/dock_tile.h"
#include "docktile/platform/images.h"
#include "docktile/platform/logger.h"
#include "docktile/platform/notification_center.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::docktile {

inline constexpr std::string_view dockTileDefaults = "com.tovrin.desktop.docktile";
inline constexpr std::string_view appIconChangedNotification = "com.tovrin.desktop.appIconChanged";

// 1 to 32 lowercase letters "a" to "z", the whole text.
bool isColourId(std::string_view text);

struct DockTileServices {
  DefaultsReader& defaults;
  NotificationCenter& notifications;
  ImageFiles& images;
  WorkspaceIcons& workspace;
  Logger& log;
  BundleLocation& bundle;
};

// Main thread only; no locks.
class TovrinDockTilePlugIn : public std::enable_shared_from_this<TovrinDockTilePlugIn> {
 public:
  // The notification handler holds the plug-in weakly, so it lives in a shared_ptr.
  static std::shared_ptr<TovrinDockTilePlugIn> make(DockTileServices services);

  // A tile starts drawing and observing; none stops observing.
  void setDockTile(std::shared_ptr<DockTile> tile);

  void show(const std::optional<std::string>& colour);
  ImageRef picture(std::string_view colour);
  // The application bundle that holds the plug-in bundle two folders down.
  std::string appURL();

 private:
  explicit TovrinDockTilePlugIn(DockTileServices services) : services_(services) {}

  DockTileServices services_;
  std::shared_ptr<DockTile> tile_;
  std::unique_ptr<ObserverToken> observer_;
};

}  // namespace tovrin::docktile
