/*
 * Turns a colour id, or its absence, into an image on the Dock tile. setDockTile stores the tile
 * first, because show does nothing without one, then draws the saved colour and subscribes; later
 * announcements go through the same show. Picture paths are built from the plug-in's own bundle
 * location.
 */
#include "docktile/tovrin_dock_tile_plugin.h"

namespace tovrin::docktile {
namespace {

// Trailing slashes go first, so "/a/b/" gives "/a", not "/a/b". The root stays "/", and a name
// without a slash gives ".".
std::string withoutLastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view rest) {
  return folder.ends_with('/') ? folder + std::string(rest) : folder + "/" + std::string(rest);
}

}  // namespace

bool isColourId(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

std::shared_ptr<TovrinDockTilePlugIn> TovrinDockTilePlugIn::make(DockTileServices services) {
  return std::shared_ptr<TovrinDockTilePlugIn>(new TovrinDockTilePlugIn(services));
}

void TovrinDockTilePlugIn::setDockTile(std::shared_ptr<DockTile> tile) {
  // The old registration goes before a new one is made; otherwise a second tile would leave two
  // handlers drawing.
  if (observer_) services_.notifications.removeObserver(*observer_);
  observer_.reset();
  tile_ = std::move(tile);
  if (!tile_) return;

  // Stays empty when the suite cannot be opened, which show treats as no colour.
  std::optional<std::string> colour;
  if (auto suite = services_.defaults.openSuite(dockTileDefaults)) {
    colour = suite->stringForKey("colour");
  }
  show(colour);

  // The announcement carries the colour; the suite is not read again.
  std::weak_ptr<TovrinDockTilePlugIn> weak = weak_from_this();
  observer_ = services_.notifications.addObserver(appIconChangedNotification,
                                                  [weak](const std::optional<std::string>& object) {
                                                    if (auto self = weak.lock()) self->show(object);
                                                  });
}

void TovrinDockTilePlugIn::show(const std::optional<std::string>& colour) {
  if (!tile_) return;
  ImageRef image = colour ? picture(*colour) : nullptr;
  // Taken before the fallback fills image, so the log names a colour only when its picture loaded;
  // true also implies that colour has a value.
  const bool drewPicture = image != nullptr;
  if (!image) image = services_.workspace.iconForFile(appURL());
  tile_->setContentView(
      ImageView{tile_->size(), std::move(image), ImageScaling::proportionallyUpOrDown});
  tile_->display();
  std::string message = "TovrinDockTile: showing ";
  message += drewPicture ? *colour : std::string("the app's icon");
  services_.log.log(message);
}

ImageRef TovrinDockTilePlugIn::picture(std::string_view colour) {
  // The id becomes part of a path: only plain letters, so it cannot leave app-icons.
  if (!isColourId(colour)) return nullptr;
  return services_.images.load(
      joined(appURL(), "Contents/Resources/app-icons/" + std::string(colour) + ".png"));
}

std::string TovrinDockTilePlugIn::appURL() {
  std::string path = services_.bundle.bundlePath();
  // For example, "/Apps/T.app/Contents/PlugIns/D.plugin" loses "D.plugin", "PlugIns" and
  // "Contents", leaving "/Apps/T.app".
  for (int i = 0; i < 3; ++i) path = withoutLastComponent(std::move(path));
  return path;
}

}  // namespace tovrin::docktile
