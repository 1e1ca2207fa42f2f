#include "helper/platform/shared/linux/directory_icon_service.h"

#include "helper/platform/shared/linux/png_image_reader.h"
#include "helper/platform/shared/linux/small_files.h"
#include "shared/desktop_key_file.h"

#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tovrin::platform {
namespace {

constexpr std::string_view entryGroup = "Desktop Entry";
constexpr std::string_view iconKey = "Icon";

}  // namespace

std::optional<std::string> DirectoryIconService::resolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::optional<IconImage> DirectoryIconService::loadImage(const std::string& path) {
  return readPngImage(path);
}

bool DirectoryIconService::setFolderIcon(const IconImage* image, const std::string& folder) {
  const std::string file = folder + "/.directory";
  std::string text;
  SmallFileRead read = readSmallFile(file, text);
  if (read == SmallFileRead::failed) return false;
  std::optional<DesktopKeyFile> entry =
      DesktopKeyFile::parse(read == SmallFileRead::read ? text : "");
  if (!entry) return false;

  if (image != nullptr) {
    entry->setValue(entryGroup, iconKey, image->path);
    return replaceFile(file, entry->text(), 0644);
  }
  if (!entry->remove(entryGroup, iconKey)) return true;  // there was no custom icon
  if (!entry->hasEntries()) return ::unlink(file.c_str()) == 0 || errno == ENOENT;
  return replaceFile(file, entry->text(), 0644);
}

}  // namespace tovrin::platform
