#include "helper/platform/backends/sway/sway_applications.h"

namespace tovrin::platform::sway {

std::vector<WindowNaming> viewNamings(const SwayTree& tree, pid_t pid) {
  std::vector<WindowNaming> windows;
  if (auto found = tree.owners.find(pid); found != tree.owners.end())
    windows.push_back({found->second.appId, found->second.windowClass});
  return windows;
}

}  // namespace tovrin::platform::sway
