#include "helper/platform/backends/x11/x11_applications.h"

namespace tovrin::platform::x11 {

std::vector<WindowNaming> managedWindowNamings(X11Mirror& desktop, pid_t pid) {
  std::vector<WindowNaming> windows;
  for (std::string& wmClass : desktop.managedWindowClassesOf(pid))
    windows.push_back({{}, std::move(wmClass)});
  return windows;
}

}  // namespace tovrin::platform::x11
