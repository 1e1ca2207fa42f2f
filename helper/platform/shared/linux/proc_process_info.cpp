#include "helper/platform/shared/linux/proc_process_info.h"

#include <dlfcn.h>
#include <unistd.h>
#include <array>
#include <cstring>
#include <string>

namespace tovrin::platform {

std::int32_t ProcProcessInfo::pid() {
  return ::getpid();
}

std::int32_t ProcProcessInfo::parentPid() {
  return ::getppid();
}

int ProcProcessInfo::pathOfPid(std::int32_t pid, std::span<char> buffer) {
  if (pid <= 0) return 0;  // 0 and negatives name no single process
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  // Read into room for the longest path plus the suffix, so a full buffer means the
  // link was cut short rather than a path that happens to fill it.
  std::array<char, 2 * processPathBufferBytes> target;
  ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return 0;
  std::string_view path(target.data(), static_cast<std::size_t>(length));
  if (path.ends_with(deletedExecutableSuffix)) path.remove_suffix(deletedExecutableSuffix.size());
  if (path.empty() || path.size() > buffer.size()) return 0;
  std::memcpy(buffer.data(), path.data(), path.size());
  return static_cast<int>(path.size());
}

ResponsiblePidFunction ProcProcessInfo::lookUpResponsiblePidFunction() {
  void* address = ::dlsym(RTLD_DEFAULT, "responsibility_get_pid_responsible_for_pid");
  return reinterpret_cast<ResponsiblePidFunction>(address);
}

}  // namespace tovrin::platform
