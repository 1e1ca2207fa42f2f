#include "helper/platform/backends/sway/sway_socket_search.h"

#include "helper/platform/shared/linux/process_environment.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace tovrin::platform::sway {
namespace {

struct FileIdentity {
  dev_t device;
  ino_t inode;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// The pid in "sway-ipc.<uid>.<pid>.sock" for this uid; nothing for any other name.
std::optional<pid_t> socketPid(std::string_view name, std::string_view prefix) {
  constexpr std::string_view suffix = ".sock";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  pid_t pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Whether the process holds the file open, as far as its descriptors can be read.
SocketCandidate::Display displayOf(pid_t pid, const std::optional<FileIdentity>& lock) {
  if (!lock) return SocketCandidate::Display::unknown;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir(folder.c_str()), ::closedir);
  if (!descriptors) return SocketCandidate::Display::unknown;
  while (const dirent* entry = ::readdir(descriptors.get())) {
    if (entry->d_name[0] == '.') continue;
    auto open = identityOf(folder + '/' + entry->d_name);
    if (open && open->device == lock->device && open->inode == lock->inode)
      return SocketCandidate::Display::ours;
  }
  return SocketCandidate::Display::other;
}

}  // namespace

std::string chooseSwaySocket(const std::vector<SocketCandidate>& candidates) {
  const SocketCandidate* chosen = nullptr;
  for (const SocketCandidate& candidate : candidates) {
    if (candidate.display == SocketCandidate::Display::other) continue;
    if (chosen == nullptr) {
      chosen = &candidate;
      continue;
    }
    bool ours = candidate.display == SocketCandidate::Display::ours;
    bool chosenOurs = chosen->display == SocketCandidate::Display::ours;
    if (ours != chosenOurs ? ours : candidate.started > chosen->started) chosen = &candidate;
  }
  return chosen != nullptr ? chosen->path : std::string();
}

namespace {

std::vector<SocketCandidate> candidatesIn(const std::string& runtimeFolder,
                                          const std::string& waylandDisplay) {
  const uid_t uid = ::getuid();
  struct stat folderStatus {};
  if (runtimeFolder.empty() || runtimeFolder[0] != '/' ||
      ::stat(runtimeFolder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) ||
      folderStatus.st_uid != uid) {
    return {};
  }
  std::optional<FileIdentity> lock;
  if (!waylandDisplay.empty()) {
    lock = identityOf(
        (waylandDisplay[0] == '/' ? waylandDisplay : runtimeFolder + '/' + waylandDisplay) +
        ".lock");
  }
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(runtimeFolder.c_str()), ::closedir);
  if (!folder) return {};
  const std::string prefix = "sway-ipc." + std::to_string(uid) + '.';
  std::vector<SocketCandidate> candidates;
  while (const dirent* entry = ::readdir(folder.get())) {
    std::optional<pid_t> pid = socketPid(entry->d_name, prefix);
    if (!pid) continue;
    const std::string path = runtimeFolder + '/' + entry->d_name;
    struct stat socketStatus {
    }, processStatus{};
    if (::lstat(path.c_str(), &socketStatus) != 0 || !S_ISSOCK(socketStatus.st_mode) ||
        socketStatus.st_uid != uid)
      continue;
    // A socket left by a sway that is gone names a pid that runs no more, or runs
    // something of someone else's.
    if (::stat(("/proc/" + std::to_string(*pid)).c_str(), &processStatus) != 0 ||
        processStatus.st_uid != uid)
      continue;
    std::optional<std::uint64_t> started = processStartTime(*pid);
    if (!started) continue;
    candidates.push_back({path, displayOf(*pid, lock), *started});
  }
  return candidates;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string findSwaySocket(const std::string& runtimeFolder, const std::string& waylandDisplay) {
  return chooseSwaySocket(candidatesIn(runtimeFolder, waylandDisplay));
}

std::string findSwaySocket() {
  return findSwaySocket(environmentValue("XDG_RUNTIME_DIR"), environmentValue("WAYLAND_DISPLAY"));
}

std::string findSwaySocketServing(const std::string& runtimeFolder,
                                  const std::string& waylandDisplay) {
  std::vector<SocketCandidate> candidates = candidatesIn(runtimeFolder, waylandDisplay);
  std::erase_if(candidates, [](const SocketCandidate& candidate) {
    return candidate.display != SocketCandidate::Display::ours;
  });
  return chooseSwaySocket(candidates);
}

std::string findSwaySocketServing() {
  return findSwaySocketServing(environmentValue("XDG_RUNTIME_DIR"),
                               environmentValue("WAYLAND_DISPLAY"));
}

}  // namespace tovrin::platform::sway
