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

#include <algorithm>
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

// Keeps a map of what is known per process (pid to a value with that process's
// `startTime`) from filling up with processes that are gone, including those never asked
// about again: once it holds `firstSweepAbove` entries, the entries whose process has exited,
// or whose pid another process now has, are erased; the next sweep waits until the map
// has doubled again.
class ExitedProcessSweep {
 public:
  explicit ExitedProcessSweep(std::size_t firstSweepAbove = 64)
      : first_(firstSweepAbove), above_(firstSweepAbove) {}

  template <class Map>
  void beforeAdding(Map& map, ProcessLifetimes& lifetimes) {
    if (map.size() < above_) return;
    std::erase_if(map, [&lifetimes](const auto& entry) {
      return lifetimes.startTime(entry.first) != entry.second.startTime;
    });
    above_ = std::max(first_, 2 * map.size());
  }

 private:
  std::size_t first_;
  std::size_t above_;
};

}  // namespace tovrin::platform
