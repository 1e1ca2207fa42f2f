#pragma once
// Reading and replacing the small text files other programs also read: a reader sees
// the old file or the new one, never half of either.

#include <sys/types.h>
#include <string>
#include <string_view>

namespace tovrin::platform {

enum class SmallFileRead { read, missing, failed };

// Whether a symbolic link in the last component of a path is followed.
enum class Links { refuse, follow };

// Every file the helper reads is opened here: without waiting (a FIFO or a device
// never holds the reader up), and kept only when the descriptor is a regular file of at
// most `maxBytes` by fstat. The reading then goes on from that descriptor, so what was
// checked is what is read. -1 with errno set otherwise (EINVAL for what is no regular
// file or too large).
int openRegularFile(const std::string& path, std::size_t maxBytes, Links links = Links::refuse);

// Reads a regular file of at most `maxBytes`. A symbolic link in the last component
// (unless `links` follows it), anything but a regular file, a larger file or a read
// error all give `failed`. With `cutAtMax`, a file that grows past `maxBytes` while read
// (the files of /proc tell no size) gives its first `maxBytes` bytes instead.
SmallFileRead readSmallFile(const std::string& path, std::string& contents,
                            std::size_t maxBytes = 1 << 20, Links links = Links::refuse,
                            bool cutAtMax = false);

// Writes `contents` to a temporary file beside `path`, flushes it, then renames it over
// `path`. False when any step failed; `path` is then left as it was.
bool replaceFile(const std::string& path, std::string_view contents, mode_t mode);

// Creates the folder and its missing parents with `mode`; true when it exists after.
bool makeFolders(const std::string& path, mode_t mode);

}  // namespace tovrin::platform
