#include "helper/platform/shared/linux/small_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

namespace tovrin::platform {
namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int openRegularFile(const std::string& path, std::size_t maxBytes, Links links) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) > maxBytes) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

SmallFileRead readSmallFile(const std::string& path, std::string& contents, std::size_t maxBytes,
                            Links links, bool cutAtMax) {
  int fd = openRegularFile(path, maxBytes, links);
  if (fd < 0) return errno == ENOENT ? SmallFileRead::missing : SmallFileRead::failed;
  contents.clear();
  char chunk[4096];
  while (contents.size() < maxBytes || !cutAtMax) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && cutAtMax)
      n = std::min<ssize_t>(n, static_cast<ssize_t>(maxBytes - contents.size()));
    if (n < 0 || contents.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      return SmallFileRead::failed;
    }
    if (n == 0) break;
    contents.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return SmallFileRead::read;
}

bool replaceFile(const std::string& path, std::string_view contents, mode_t mode) {
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool makeFolders(const std::string& path, mode_t mode) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), mode)) {
    return false;
  }
  return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

}  // namespace tovrin::platform
