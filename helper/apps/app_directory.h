#pragma once
// The identities of the processes seen so far, so a snapshot asks the platform about
// each window owner once instead of once per window per snapshot. Main queue only.

#include "helper/apps/app_identity.h"
#include "helper/platform/applications.h"
#include "helper/protocol/constants.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tovrin {

class AppDirectory {
 public:
  explicit AppDirectory(platform::Applications& applications);

  // The identity from the cache, else from the platform. Only applications are cached:
  // a pid without one is asked about again each time, so a stream of pids that are no
  // applications costs no memory. The reference stays valid until the next call.
  const AppIdentity& identity(std::int32_t pid);

  // Forgets one pid, so its next lookup asks the platform again.
  void invalidate(std::int32_t pid);

  // Once the cache holds more than max(appCacheMinimumEntries, 2 × windows) entries,
  // keeps only the owners of these windows (anything with a `pid`).
  template <typename Window>
  void prune(const std::vector<Window>& windows) {
    const auto limit =
        std::max<std::size_t>(static_cast<std::size_t>(appCacheMinimumEntries), 2 * windows.size());
    if (cache_.size() <= limit) return;

    std::unordered_set<std::int32_t> owners;
    owners.reserve(windows.size());
    for (const auto& window : windows) owners.insert(window.pid);
    if (std::erase_if(cache_, [&](const auto& entry) { return !owners.contains(entry.first); }) > 0)
      ++changes_;
  }

  // The cache never holds more applications than this: an application that would go
  // past it empties the cache first, and the next snapshot fills it again with the
  // owners it names. No desktop runs that many applications at once.
  static constexpr std::size_t maximumEntries = 1024;

  std::size_t size() const { return cache_.size(); }
  bool contains(std::int32_t pid) const { return cache_.contains(pid); }
  // Moves whenever an identity is added or forgotten: while it stays the same, every pid
  // the cache holds gives what it gave.
  std::uint64_t changes() const { return changes_; }

 private:
  platform::Applications& applications_;
  std::unordered_map<std::int32_t, AppIdentity> cache_;
  std::uint64_t changes_ = 0;
};

}  // namespace tovrin
