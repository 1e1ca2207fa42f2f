#pragma once
// The process the system holds responsible for a given one. The system function is
// looked up on first use only, from whichever thread gets there first; a failed lookup
// is not retried.

#include "helper/platform/process_info.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace tovrin {

class ResponsiblePidLookup {
 public:
  explicit ResponsiblePidLookup(platform::ProcessInfo& process) : process_(process) {}

  // The responsible process id of `pid`, or nothing when there is none, the function is
  // missing, or it answers 0 or less.
  std::optional<std::int32_t> responsibleFor(std::int32_t pid);

 private:
  platform::ProcessInfo& process_;
  std::once_flag once_;
  platform::ResponsiblePidFunction function_ = nullptr;
};

}  // namespace tovrin
