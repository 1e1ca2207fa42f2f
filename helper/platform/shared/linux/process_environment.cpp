#include "helper/platform/shared/linux/process_environment.h"

#include "helper/platform/shared/linux/small_files.h"
#include "helper/text/replace_invalid_utf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>

namespace tovrin::platform {
namespace {

constexpr std::size_t maxEnvironmentBytes = 1 << 20;

std::string procPath(pid_t pid, const char* leaf) {
  return "/proc/" + std::to_string(pid) + "/" + leaf;
}

// The files of /proc report no size: what lies beyond `limit` is left unread.
std::optional<std::string> readProcFile(const std::string& path, std::size_t limit) {
  std::string text;
  if (readSmallFile(path, text, limit, Links::refuse, true) != SmallFileRead::read) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<std::uint64_t> processStartTime(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  // Asked for each window owner that is no application on every snapshot: one open and
  // one read of a line the kernel writes whole, and no stream to parse it.
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return std::nullopt;
  std::array<char, 2048> buffer;
  const ssize_t length = ::read(descriptor, buffer.data(), buffer.size());
  ::close(descriptor);
  // The line is a few hundred bytes; a full buffer would be no stat line of ours.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  const std::string_view stat(buffer.data(), static_cast<std::size_t>(length));
  // "pid (comm) S ppid ...": the fields follow the last parenthesis (comm may hold any
  // byte); the state is the first of them, the start time the twentieth.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos || close + 2 >= stat.size()) return std::nullopt;
  const char state = stat[close + 2];
  if (state == 'Z' || state == 'X') return std::nullopt;
  std::size_t at = close + 2;
  for (int field = 1; field < 20; ++field) {
    at = stat.find(' ', at);
    if (at == std::string_view::npos) return std::nullopt;
    ++at;
  }
  std::uint64_t start = 0;
  const char* end = stat.data() + stat.size();
  auto [next, error] = std::from_chars(stat.data() + at, end, start);
  if (error != std::errc() || next == stat.data() + at) return std::nullopt;
  return start;
}

std::optional<std::string> processEnvironment(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  return readProcFile(procPath(pid, "environ"), maxEnvironmentBytes);
}

std::optional<std::string> environmentValue(std::string_view environment, std::string_view name) {
  while (!environment.empty()) {
    std::size_t end = environment.find('\0');
    std::string_view entry = environment.substr(0, end);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=') {
      return std::string(entry.substr(name.size() + 1));
    }
    if (end == std::string_view::npos) break;
    environment.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::string executableBaseName(pid_t pid) {
  if (pid <= 0) return {};
  std::array<char, 4096> target;
  ssize_t n = ::readlink(procPath(pid, "exe").c_str(), target.data(), target.size() - 1);
  if (n > 0) {
    std::string path(target.data(), static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted))
      path.resize(path.size() - deleted.size());
    std::size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!base.empty()) return replaceInvalidUTF8(base);
  }
  auto comm = readProcFile(procPath(pid, "comm"), 64);
  if (!comm) return {};
  while (!comm->empty() && comm->back() == '\n') comm->pop_back();
  return replaceInvalidUTF8(*comm);
}

}  // namespace tovrin::platform
