#pragma once
// Reading and replacing the small text files other programs also read: a reader sees
// the old file or the new one, never half of either.

#include <sys/types.h>
#include <string>
#include <string_view>

namespace tovrin::platform {

enum class SmallFileRead { read, missing, failed };

// Reads a regular file of at most `maxBytes`. A symbolic link in the last component,
// anything but a regular file, a larger file or a read error all give `failed`.
SmallFileRead readSmallFile(const std::string& path, std::string& contents,
                            std::size_t maxBytes = 1 << 20);

// Writes `contents` to a temporary file beside `path`, flushes it, then renames it over
// `path`. False when any step failed; `path` is then left as it was.
bool replaceFile(const std::string& path, std::string_view contents, mode_t mode);

// Creates the folder and its missing parents with `mode`; true when it exists after.
bool makeFolders(const std::string& path, mode_t mode);

}  // namespace tovrin::platform
