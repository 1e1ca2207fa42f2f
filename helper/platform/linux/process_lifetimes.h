#pragma once
// Whether the process seen under a pid earlier is still the one there, asked about on
// every snapshot for each window owner that is no application, and for the frontmost
// one on every check. Reading the start time from /proc answers it, but a /proc lookup
// after a second of idleness costs about ten times what a poll of a pidfd does. So each
// process asked about is held as a pidfd (a handle on that very process, readable once
// it has exited) and its start time kept beside it; a poll that does not wait tells
// whether it still runs. At most `capacity` are held; beyond that, and where pidfds are
// unavailable, the start time is read from /proc each time.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace tovrin::platform {

class ProcessLifetimes {
 public:
  explicit ProcessLifetimes(std::size_t capacity = 64) : capacity_(capacity) {}
  ~ProcessLifetimes();
  ProcessLifetimes(const ProcessLifetimes&) = delete;
  ProcessLifetimes& operator=(const ProcessLifetimes&) = delete;

  // As processStartTime: when the process now under `pid` started, while it runs.
  std::optional<std::uint64_t> startTime(pid_t pid);

  std::size_t held() const { return held_.size(); }

 private:
  struct Held {
    int pidfd;
    std::uint64_t startTime;
  };
  static bool exited(int pidfd);
  void dropExited();

  std::size_t capacity_;
  std::unordered_map<pid_t, Held> held_;
};

}  // namespace tovrin::platform
