#pragma once
// Who the helper is: its process ids, executable paths, and the process the system holds
// responsible for it. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovrin::platform {

// Given a process id, the id of the process responsible for it; 0 or less for none.
using ResponsiblePidFunction = std::int32_t (*)(std::int32_t);

// The buffer size pathOfPid is given.
inline constexpr std::size_t processPathBufferBytes = 4096;

class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;

  virtual std::int32_t pid() = 0;
  virtual std::int32_t parentPid() = 0;

  // Writes the absolute path of the executable of `pid` into `buffer`, without a
  // terminating zero, and returns the number of bytes written; 0 or less when the
  // process is gone, the path cannot be read, or it does not fit.
  virtual int pathOfPid(std::int32_t pid, std::span<char> buffer) = 0;

  // The system's responsible-process function, or null where there is none. Its lookup
  // may be costly; callers look it up once.
  virtual ResponsiblePidFunction lookUpResponsiblePidFunction() = 0;
};

}  // namespace tovrin::platform
