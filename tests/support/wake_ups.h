#pragma once
// How often a process's main thread has slept and woken: its voluntary context
// switches, from /proc. Only the main thread: the sanitizers' runtimes keep threads of
// their own that wake on their own schedule.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tovrin::testing {

inline long mainThreadWakeUps(pid_t pid) {
  const std::string id = std::to_string(pid);
  std::ifstream status("/proc/" + id + "/task/" + id + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return 0;
}

// The same for the process's thread named `name` (its comm); -1 when there is none.
inline long threadWakeUps(pid_t pid, const std::string& name) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
  }
  return -1;
}

}  // namespace tovrin::testing
