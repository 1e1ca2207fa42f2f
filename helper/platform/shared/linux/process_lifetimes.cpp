#include "helper/platform/shared/linux/process_lifetimes.h"

#include "helper/platform/shared/linux/process_environment.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tovrin::platform {

ProcessLifetimes::~ProcessLifetimes() {
  for (auto& [pid, held] : held_) ::close(held.pidfd);
}

bool ProcessLifetimes::exited(int pidfd) {
  pollfd entry{pidfd, POLLIN, 0};
  // An error leaves the answer unknown: counted as exited, so /proc is asked again.
  return ::poll(&entry, 1, 0) != 0;
}

void ProcessLifetimes::dropExited() {
  std::erase_if(held_, [](const auto& entry) {
    if (!exited(entry.second.pidfd)) return false;
    ::close(entry.second.pidfd);
    return true;
  });
}

std::optional<std::uint64_t> ProcessLifetimes::startTime(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  if (auto found = held_.find(pid); found != held_.end()) {
    if (!exited(found->second.pidfd)) return found->second.startTime;
    ::close(found->second.pidfd);
    held_.erase(found);
  }
  if (held_.size() >= capacity_) dropExited();
  if (held_.size() >= capacity_) return processStartTime(pid);
  // The pidfd is opened first: if the process it names is gone by the time /proc is
  // read, a later poll says so and /proc is read again.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<std::uint64_t> start = processStartTime(pid);
  if (pidfd < 0) return start;
  if (!start) {
    ::close(pidfd);
    return std::nullopt;
  }
  held_.emplace(pid, Held{pidfd, *start});
  return start;
}

}  // namespace tovrin::platform
