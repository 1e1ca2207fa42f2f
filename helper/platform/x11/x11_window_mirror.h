#pragma once
// A copy of the X window tree kept current from the server's events, so that a window
// list costs a walk of memory instead of a walk of the server.
//
// Each child of the root is a top-level window: the window manager's frame, or the
// client itself without a reparenting window manager. Its geometry, mapping and
// stacking come straight from the root's substructure events. Its client (the window
// carrying WM_STATE inside it) and the client's facts (owner pid, opacity, type,
// state, desktop, class) are resolved with pipelined requests whenever events say
// they may have changed: every window's requests of one round go out before any reply
// is read, so a refresh costs a few round trips whatever the number of windows.

#include "helper/platform/x11/x11_atoms.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tovrin::platform::x11 {

enum class WindowKind { normal, desktop, dock, notification, popup };

struct ClientFacts {
  pid_t pid = 0;  // 0 when neither X-Resource nor _NET_WM_PID names one
  double alpha = 1.0;
  WindowKind kind = WindowKind::normal;
  bool above = false;
  bool fullscreen = false;
  bool hidden = false;
  std::optional<std::uint32_t> desktop;  // 0xffffffff: on every desktop
  std::string wmClass;                   // the class part of WM_CLASS
};

struct TopLevel {
  xcb_window_t frame = XCB_WINDOW_NONE;
  xcb_window_t client = XCB_WINDOW_NONE;  // the frame itself when no WM_STATE was found
  int x = 0, y = 0, width = 0, height = 0, border = 0;
  bool viewable = false;
  bool inputOnly = false;
  bool overrideRedirect = false;
  bool managed = false;  // the client carries WM_STATE
  ClientFacts facts;

  // What a refresh still has to ask the server.
  bool needsAttributes = true;
  bool needsClient = true;
  bool needsFacts = true;
};

// The layer a window is reported at: 0 for ordinary (and fullscreen) windows,
// 3 for keep-above windows, 20 for docks and panels, 25 for notifications, 101 for
// menus, tooltips and drag icons. Desktop windows are never listed.
std::int64_t layerOf(const ClientFacts& facts);

class WindowMirror {
 public:
  WindowMirror(xcb_connection_t* connection, xcb_window_t root, const DesktopAtoms& atoms,
               bool haveResourceExtension);

  // Selects the root's events and reads the whole tree. Called once, first.
  void start();

  // Applies one event of the tree or of a client; false when the event is not one.
  bool apply(const xcb_generic_event_t* event);

  // Asks the server what the events left open. `clientList` (the window manager's
  // _NET_CLIENT_LIST, maybe empty) tells which frame child to check first.
  void refresh(const std::unordered_set<xcb_window_t>& clientList);

  // The windows of the list, front to back: viewable, not input-only, not desktops.
  template <typename Visit>
  void forEachListed(Visit&& visit) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      auto found = windows_.find(*it);
      if (found == windows_.end()) continue;
      const TopLevel& window = found->second;
      if (!window.viewable || window.inputOnly || window.needsClient || window.needsFacts) continue;
      if (window.facts.kind == WindowKind::desktop) continue;
      visit(window);
    }
  }

  // The top-level holding `window` (a frame or its client), or null.
  const TopLevel* topLevelOf(xcb_window_t window) const;
  std::size_t size() const { return windows_.size(); }

 private:
  void track(xcb_window_t window);                        // a new child of the root
  void forget(xcb_window_t window);                       // no longer a child of the root
  void restack(xcb_window_t window, xcb_window_t below);  // place above `below` (none: bottom)
  void clientChanged(TopLevel& window);                   // the client must be found again
  TopLevel* find(xcb_window_t frame);

  void readTree();
  void readAttributes();
  void findClients(const std::unordered_set<xcb_window_t>& clientList);
  void readFacts();

  xcb_connection_t* connection_;
  xcb_window_t root_;
  DesktopAtoms atoms_;
  bool haveResourceExtension_;
  bool treeKnown_ = false;
  std::vector<xcb_window_t> stack_;  // bottom to top, as QueryTree gives them
  std::unordered_map<xcb_window_t, TopLevel> windows_;
  std::unordered_map<xcb_window_t, xcb_window_t> clientFrames_;  // client -> frame
  // Windows inside an unmanaged frame that were checked for WM_STATE -> that frame: the
  // window manager may set WM_STATE after the frame is mapped, and only an event on the
  // child itself says so.
  std::unordered_map<xcb_window_t, xcb_window_t> candidateFrames_;
  bool pending_ = false;                                         // some window needs a refresh
};

// Owner pids of windows from the X-Resource extension, which the server knows and the
// client cannot fake; 0 where it has none (a remote client). Pipelined.
std::vector<pid_t> resourcePids(xcb_connection_t* connection,
                                const std::vector<xcb_window_t>& windows);

}  // namespace tovrin::platform::x11
