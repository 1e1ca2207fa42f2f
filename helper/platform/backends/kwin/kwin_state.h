#pragma once
// What the helper keeps of KWin's desktop: the last report of our KWin script, as the
// windows front to back (KWin's stacking order reversed), the active window, the
// current desktop and the outputs with their work areas.
//
// The mirror is handed to the shared Wayland logic as a tree (see compositor_tree.h): the
// views are the windows that are on screen (not minimized, on the current desktop),
// front to back; each output's usable rectangle is its work area.

#include "helper/platform/geometry.h"
#include "helper/platform/shared/wayland/compositor_tree.h"

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform::kwin {

enum class WindowType { normal, dock, notification, menu, other };

struct KwinWindow {
  std::string key;  // KWin's internal id (a UUID text)
  std::int64_t id = 0;
  pid_t pid = 0;
  Rect frame;
  WindowType type = WindowType::other;
  bool keepAbove = false;
  bool minimized = false;
  bool fullscreen = false;
  bool maximized = false;
  bool onCurrentDesktop = true;
  std::string resourceClass;
  std::string desktopFile;
  bool operator==(const KwinWindow&) const = default;
};

struct KwinOutput {
  std::string name, make, model, serial;
  Rect rect;
  Rect work;  // the rectangle less what panels reserve
  bool operator==(const KwinOutput&) const = default;
};

struct KwinState {
  std::vector<KwinWindow> windows;  // front to back
  std::string activeKey;            // empty while no window is active
  std::string desktop;
  std::vector<KwinOutput> outputs;
  std::optional<Point> pointer;  // where the cursor was, when the report tells
  bool operator==(const KwinState&) const = default;
};

// Gives each of KWin's window keys a small number for the life of the helper.
class WindowNumbers {
 public:
  std::int64_t numberFor(const std::string& key);

 private:
  std::map<std::string, std::int64_t> numbers_;
  std::int64_t next_ = 1;
};

// Reports nest four deep; one nested deeper than this is no report of ours.
inline constexpr int maxReportDepth = 32;

// The state from a report's text; nothing when the text is not a report or nests deeper
// than maxReportDepth. Bytes that are not UTF-8 are repaired, never a reason to refuse.
std::optional<KwinState> parseReport(std::string_view text, WindowNumbers& numbers);

// The pointer from the text "[x,y]"; nothing for anything else.
std::optional<Point> parsePointer(std::string_view text);

// The window's layer: 0 for ordinary and fullscreen windows, 3 for keep-above ones, 20
// for panels, 25 for notifications, 101 for menus and tooltips.
std::int64_t layerOf(const KwinWindow& window);

// Whether the window is listed: on the current desktop and not minimized.
bool listed(const KwinWindow& window);

// The index of the output that holds the middle of `frame` (else the one it overlaps
// most, else 0).
std::size_t outputOf(const Rect& frame, const std::vector<KwinOutput>& outputs);

// The mirror as the shared Wayland tree.
wayland::CompositorTree treeOf(const KwinState& state);

}  // namespace tovrin::platform::kwin
