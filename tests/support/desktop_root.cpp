#include "tests/support/desktop_root.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tovrin::testing {

std::optional<std::string> requestedDesktopRoot(const char* variable) {
  const char* root = std::getenv(variable);
  if (root == nullptr || *root == '\0') return std::nullopt;
  return std::string(root);
}

std::string desktopRootUnusable(const std::string& root) {
  // The script marks a root complete only once every package is in.
  if (!std::filesystem::exists(root + "/.tovrin-root-complete")) {
    return "no Debian 13 root at " + root + " (scripts/desktop-root.sh builds it)";
  }
  if (geteuid() != 0) return "running a compositor inside " + root + " with chroot needs root";
  return {};
}

int skipWithoutDesktopRoot(const char* variable) {
  std::optional<std::string> root = requestedDesktopRoot(variable);
  if (!root) return 0;
  std::string reason = desktopRootUnusable(*root);
  if (reason.empty()) return 0;
  std::printf("skipped: %s\n", reason.c_str());
  return 77;
}

}  // namespace tovrin::testing
