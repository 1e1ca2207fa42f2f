#include "helper/apps/app_directory.h"

#include "helper/protocol/json_text.h"

#include <algorithm>
#include <unordered_set>

namespace tovrin {

AppDirectory::AppDirectory(platform::Applications& applications) : applications_(applications) {}

const AppIdentity& AppDirectory::identity(std::int32_t pid) {
  if (auto it = cache_.find(pid); it != cache_.end()) return it->second;

  auto application = applications_.runningApplication(pid);
  if (!application) {
    static const AppIdentity noApplication;
    return noApplication;
  }
  AppIdentity identity;
  identity.bundleId = std::move(application->bundleIdentifier);
  identity.name = std::move(application->localizedName);
  identity.bundleIdJSON.clear();
  appendJSONString(identity.bundleId, identity.bundleIdJSON);
  if (cache_.size() >= maximumEntries) cache_.clear();
  return cache_.emplace(pid, std::move(identity)).first->second;
}

void AppDirectory::invalidate(std::int32_t pid) {
  cache_.erase(pid);
}

void AppDirectory::prune(const std::vector<WindowEntry>& windows) {
  const auto limit =
      std::max<std::size_t>(static_cast<std::size_t>(appCacheMinimumEntries), 2 * windows.size());
  if (cache_.size() <= limit) return;

  std::unordered_set<std::int32_t> owners;
  owners.reserve(windows.size());
  for (const auto& window : windows) owners.insert(window.pid);
  std::erase_if(cache_, [&](const auto& entry) { return !owners.contains(entry.first); });
}

}  // namespace tovrin
