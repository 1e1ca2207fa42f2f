/*
 * Opens and reads files under a size limit, and finds the user's configuration folder.
 * readSmallFile relies on openRegularFile for the checks, then reads to the end; userConfigFolder
 * is independent and tries the environment before the password database.
 */
#include "docktile/platform/linux/small_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tovrin::docktile {
namespace {

constexpr std::size_t maxTextBytes = 1 << 20;

std::optional<std::string> absoluteEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // An empty or relative value counts as unset, so the caller moves on to its next source.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

}  // namespace

// On success the caller owns the descriptor and must close it.
int openRegularFile(const std::string& path, std::size_t maxBytes, bool followLinks) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (!followLinks) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return -1;
  struct stat info {};
  // Checks the opened descriptor rather than the path, which could name another file by now.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::string> readSmallFile(const std::string& path) {
  int fd = openRegularFile(path, maxTextBytes, false);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> contents(std::in_place);
  char chunk[4096];
  while (true) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // The file may have grown since fstat, so the limit is applied again here; going over it gives
    // nothing rather than a truncated text.
    if (n < 0 || contents->size() + static_cast<std::size_t>(n) > maxTextBytes) {
      contents.reset();
      break;
    }
    // An empty file yields an empty string, not nothing.
    if (n == 0) break;
    contents->append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return contents;
}

std::optional<std::string> userConfigFolder() {
  if (auto config = absoluteEnvironment("XDG_CONFIG_HOME")) return config;
  if (auto home = absoluteEnvironment("HOME")) return *home + "/.config";
  // The entry's strings live in this buffer, so pw_dir is copied into the result before it goes
  // away. A buffer that is too small makes the lookup fail, which also gives nothing.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::string(found->pw_dir) + "/.config";
}

}  // namespace tovrin::docktile
