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
  ++changes_;
  return cache_.emplace(pid, std::move(identity)).first->second;
}

void AppDirectory::invalidate(std::int32_t pid) {
  if (cache_.erase(pid) > 0) ++changes_;
}

}  // namespace tovrin
