#pragma once
// Scripted process ids and executable paths. A path is given as raw bytes, and the
// byte count reported may be set apart from it to model a misbehaving platform.

#include "helper/platform/process_info.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::testing {

class FakeProcessInfo final : public platform::ProcessInfo {
 public:
  std::int32_t ownPid = 500;
  std::int32_t ownParentPid = 400;
  std::map<std::int32_t, std::string> paths;    // pids without one fail
  std::map<std::int32_t, int> reportedLengths;  // overrides the count returned
  platform::ResponsiblePidFunction responsible = nullptr;

  int lookups = 0;
  std::vector<std::string> asked;  // "pid", "ppid", "path 500", ...

  std::int32_t pid() override {
    asked.push_back("pid");
    return ownPid;
  }
  std::int32_t parentPid() override {
    asked.push_back("ppid");
    return ownParentPid;
  }
  int pathOfPid(std::int32_t of, std::span<char> buffer) override {
    asked.push_back("path " + std::to_string(of));
    auto it = paths.find(of);
    if (it == paths.end()) return 0;
    const std::size_t copied = std::min(it->second.size(), buffer.size());
    std::memcpy(buffer.data(), it->second.data(), copied);
    auto length = reportedLengths.find(of);
    return length != reportedLengths.end() ? length->second : static_cast<int>(copied);
  }
  platform::ResponsiblePidFunction lookUpResponsiblePidFunction() override {
    ++lookups;
    asked.push_back("lookup");
    return responsible;
  }
};

}  // namespace tovrin::testing
