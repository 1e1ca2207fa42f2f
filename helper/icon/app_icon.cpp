#include "helper/icon/app_icon.h"

#include "helper/icon/file_paths.h"
#include "helper/process/executable_path.h"
#include "helper/protocol/constants.h"
#include "helper/protocol/json_text.h"

#include <variant>

namespace tovrin::icon {

std::optional<std::string> enclosingApp(std::string_view executable) {
  std::string path = standardizedPath(executable);
  std::string resources = parentPath(path);
  std::string contents = parentPath(resources);
  std::string app = parentPath(contents);
  if (lastComponent(resources) != "Resources" || lastComponent(contents) != "Contents" ||
      pathExtension(app) != "app") {
    return std::nullopt;
  }
  return app;
}

std::optional<std::string> appIconRefusal(const std::optional<std::string>& icon,
                                          std::string_view app) {
  if (!icon) return std::nullopt;  // removing the custom icon is always allowed
  std::string resources = std::string(app) + "/Contents/Resources/";
  if (standardizedPath(*icon).starts_with(resources)) return std::nullopt;
  return std::string(foreignIconMessage);
}

namespace {

// A link inside the resources folder must not lead the helper to a file outside it:
// the check is repeated on the path with every link resolved, and that path is the one
// read.
std::variant<std::string, std::string_view> resolvedResource(const std::string& icon,
                                                             const std::string& app,
                                                             platform::IconService& icons) {
  std::optional<std::string> target = icons.resolvedPath(standardizedPath(icon));
  if (!target) return unreadableIconMessage;
  std::optional<std::string> resources = icons.resolvedPath(app + "/Contents/Resources");
  if (!resources || !target->starts_with(*resources + "/")) return foreignIconMessage;
  return *target;
}

}  // namespace

AppIconOutcome setAppIcon(const std::optional<std::string>& icon, AppIconServices services) {
  std::optional<std::string> executable = executablePath(services.process, services.process.pid());
  if (!executable) return {std::nullopt, std::string(notInsideAppMessage)};

  std::optional<std::string> app = enclosingApp(*executable);
  if (!app) return {std::nullopt, std::string(notInsideAppMessage)};
  if (auto refusal = appIconRefusal(icon, *app)) return {app, refusal};

  std::optional<platform::IconImage> image;
  if (icon) {
    auto resolved = resolvedResource(*icon, *app, services.icons);
    if (auto* message = std::get_if<std::string_view>(&resolved))
      return {app, std::string(*message)};
    image = services.icons.loadImage(std::get<std::string>(resolved));
    if (!image) return {app, std::string(unreadableIconMessage)};
  }
  if (!services.icons.setFolderIcon(image ? &*image : nullptr, *app)) {
    return {app, std::string(iconNotSetMessage)};
  }
  return {app, std::nullopt};
}

void storeDockTileColour(std::string_view colour, platform::Defaults& defaults) {
  if (auto suite = defaults.openSuite(dockTileDefaults))
    suite->setString(dockTileColourKey, colour);
}

std::string appIconLine(std::int64_t id, const std::optional<std::string>& app,
                        const std::optional<std::string>& error) {
  return JSONObject(192)
      .string("type", "appIcon")
      .integer("id", id)
      .boolean("ok", !error)
      .string("app", app)
      .string("error", error)
      .finish();
}

}  // namespace tovrin::icon
