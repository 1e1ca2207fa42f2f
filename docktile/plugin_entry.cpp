// The library's entry points: the principal class behind the C interface the host
// loads, built on the Linux platform layer.

#include "docktile/abi/dock_tile_abi.h"
#include "docktile/platform/linux/dbus_notification_center.h"
#include "docktile/platform/linux/directory_workspace_icons.h"
#include "docktile/platform/linux/host_dock_tile.h"
#include "docktile/platform/linux/journal_logger.h"
#include "docktile/platform/linux/library_bundle_location.h"
#include "docktile/platform/linux/png_image_files.h"
#include "docktile/platform/linux/xdg_defaults_reader.h"
#include "docktile/tovrin_dock_tile_plugin.h"

namespace tovrin::docktile {
namespace {

// The services are declared first so they outlive the plug-in that uses them.
struct LoadedPlugIn {
  XdgDefaultsReader defaults;
  DBusNotificationCenter notifications;
  PngImageFiles images;
  DirectoryWorkspaceIcons workspace;
  JournalLogger log;
  LibraryBundleLocation bundle;
  std::shared_ptr<TovrinDockTilePlugIn> plugIn =
      TovrinDockTilePlugIn::make({defaults, notifications, images, workspace, log, bundle});
};

}  // namespace
}  // namespace tovrin::docktile

using tovrin::docktile::LoadedPlugIn;

extern "C" __attribute__((visibility("default"))) void* TovrinDockTilePlugInCreate(void) {
  return new LoadedPlugIn();
}

extern "C" __attribute__((visibility("default"))) void TovrinDockTilePlugInSetDockTile(
    void* plugIn, const TovrinDockTile* tile) {
  if (plugIn == nullptr) return;
  std::shared_ptr<tovrin::docktile::DockTile> held;
  // A tile of another interface version is not understood: treated as none.
  if (tile != nullptr && tile->abiVersion == TOVRIN_DOCK_TILE_ABI_VERSION) {
    held = std::make_shared<tovrin::docktile::HostDockTile>(*tile);
  }
  static_cast<LoadedPlugIn*>(plugIn)->plugIn->setDockTile(std::move(held));
}

extern "C" __attribute__((visibility("default"))) void TovrinDockTilePlugInDestroy(void* plugIn) {
  auto* loaded = static_cast<LoadedPlugIn*>(plugIn);
  if (loaded != nullptr) loaded->plugIn.reset();
  delete loaded;
}
