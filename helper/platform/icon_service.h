#pragma once
// The files behind an app icon change: finding where a path really leads, reading an
// image, and setting or removing the custom icon a folder shows.

#include <cstdint>
#include <optional>
#include <string>

namespace tovrin::platform {

// An image that was read and decoded in full, and the file it came from.
struct IconImage {
  std::string path;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class IconService {
 public:
  virtual ~IconService() = default;

  // The absolute path with every symbolic link, "." and ".." resolved; nothing when
  // the file does not exist or cannot be reached.
  virtual std::optional<std::string> resolvedPath(const std::string& path) = 0;

  // The image at `path`, or nothing when the file cannot be read or is not an image.
  virtual std::optional<IconImage> loadImage(const std::string& path) = 0;

  // Makes `image` the custom icon of `folder`, or with none removes its custom icon.
  // True when done; false leaves the folder's icon as it was.
  virtual bool setFolderIcon(const IconImage* image, const std::string& folder) = 0;
};

}  // namespace tovrin::platform
