#include "helper/platform/backends/gnome/gnome_applications.h"

#include <string_view>

namespace tovrin::platform::gnome {

std::vector<WindowNaming> shellWindowNamings(GnomeMirror& client, pid_t pid) {
  std::vector<WindowNaming> windows;
  const ShellState& state = client.state();
  constexpr std::string_view suffix = ".desktop";
  for (std::uint64_t id : state.stack()) {
    const ShellWindow* window = state.find(id);
    if (window == nullptr || window->pid != pid) continue;
    // The Shell makes up ids ("window:N") for windows of no desktop entry.
    std::string_view appId = window->appId;
    appId = appId.size() > suffix.size() && appId.ends_with(suffix)
                ? appId.substr(0, appId.size() - suffix.size())
                : std::string_view();
    windows.push_back({std::string(appId), window->wmClass});
  }
  return windows;
}

}  // namespace tovrin::platform::gnome
