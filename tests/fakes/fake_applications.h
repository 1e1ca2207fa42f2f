#pragma once
// Scripted running applications: a pid-to-application map and the frontmost one.

#include "helper/platform/applications.h"

#include <map>
#include <optional>
#include <string>

namespace tovrin::testing {

class FakeApplications final : public platform::Applications {
 public:
  std::map<pid_t, platform::RunningApplication> running;
  std::optional<platform::RunningApplication> frontmost;

  int lookups = 0;  // runningApplication calls
  int frontmostCalls = 0;

  // Adds (or replaces) the application of that pid and returns it.
  const platform::RunningApplication& add(pid_t pid, std::optional<std::string> bundleId,
                                          std::optional<std::string> name) {
    return running[pid] = {std::move(bundleId), std::move(name), pid};
  }
  void remove(pid_t pid) { running.erase(pid); }
  // Makes the application of that pid frontmost (nothing if there is none).
  void bringToFront(pid_t pid) {
    auto it = running.find(pid);
    frontmost = it == running.end() ? std::nullopt : std::optional(it->second);
  }

  std::optional<platform::RunningApplication> runningApplication(pid_t pid) override {
    ++lookups;
    auto it = running.find(pid);
    if (it == running.end()) return std::nullopt;
    return it->second;
  }

  std::optional<platform::RunningApplication> frontmostApplication() override {
    ++frontmostCalls;
    return frontmost;
  }
};

}  // namespace tovrin::testing
