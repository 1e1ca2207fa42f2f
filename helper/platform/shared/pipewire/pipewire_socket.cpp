#include "helper/platform/shared/pipewire/pipewire_socket.h"

#include <sys/stat.h>
#include <cstdlib>

namespace tovrin::platform::pipewire {
namespace {

bool set(const char* value) {
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::vector<std::string> socketCandidates(const SocketEnvironment& environment) {
  const std::string name = set(environment.remote) ? environment.remote : "pipewire-0";
  if (name.front() == '/') return {name};
  std::vector<std::string> candidates;
  for (const char* folder :
       {environment.pipewireRuntimeDir, environment.xdgRuntimeDir, environment.userProfile}) {
    if (set(folder)) {
      candidates.push_back(std::string(folder) + "/" + name);
      break;
    }
  }
  candidates.push_back("/run/pipewire/" + name);
  return candidates;
}

bool socketPresent() {
  const SocketEnvironment environment{.remote = std::getenv("PIPEWIRE_REMOTE"),
                                      .pipewireRuntimeDir = std::getenv("PIPEWIRE_RUNTIME_DIR"),
                                      .xdgRuntimeDir = std::getenv("XDG_RUNTIME_DIR"),
                                      .userProfile = std::getenv("USERPROFILE")};
  for (const std::string& path : socketCandidates(environment)) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) return true;
  }
  return false;
}

}  // namespace tovrin::platform::pipewire
