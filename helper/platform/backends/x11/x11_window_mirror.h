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

#include "helper/platform/backends/x11/x11_atoms.h"
#include "helper/platform/backends/x11/x11_candidate_windows.h"
#include "helper/platform/backends/x11/x11_client_facts.h"
#include "helper/platform/backends/x11/x11_resource_pids.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tovrin::platform::x11 {

struct TopLevel {
  xcb_window_t frame = XCB_WINDOW_NONE;
  xcb_window_t client = XCB_WINDOW_NONE;  // the frame itself when no WM_STATE was found
  int x = 0, y = 0, width = 0, height = 0, border = 0;
  // The client's own size inside its frame, learnt with its facts; 0 when unknown.
  int clientWidth = 0, clientHeight = 0;
  bool viewable = false;
  bool inputOnly = false;
  bool overrideRedirect = false;
  ClientFacts facts;

  // What the mirror knows of the window, in the order a refresh learns it: the
  // attributes and geometry, then the client, then the client's facts. An event that
  // may have changed one sends the window back to before that step; a refresh asks only
  // for what is missing, and only a window known up to its facts is listed.
  enum class Known : std::uint8_t { nothing, attributes, client, facts };
  Known known = Known::nothing;
  // What the last search found inside it.
  enum class Holding : std::uint8_t {
    itself,   // no window carries WM_STATE: the top-level stands for itself
    client,   // `client` carries WM_STATE (the top-level itself without a frame)
    nothing,  // an empty frame: it held a client once, and is not a window of its own
  };
  Holding holding = Holding::itself;

  bool knows(Known step) const { return known >= step; }
  // `step` and everything after it must be asked again.
  void unlearn(Known step) {
    if (known >= step) known = static_cast<Known>(static_cast<int>(step) - 1);
  }
  bool managed() const { return holding == Holding::client; }
  // The manager draws around the client (title bar, borders, tabs): the frame is larger
  // than the window the application itself fills.
  bool decorated() const {
    return client != frame && clientWidth > 0 && clientHeight > 0 &&
           (clientWidth < width || clientHeight < height);
  }
};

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

  // The windows of the list, front to back: viewable, not input-only, not desktops, not
  // empty frames.
  template <typename Visit>
  void forEachListed(Visit&& visit) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      const TopLevel& window = *it->window;
      if (!window.viewable || window.inputOnly || !window.knows(TopLevel::Known::facts)) continue;
      if (window.holding == TopLevel::Holding::nothing) continue;
      if (window.facts.kind == WindowKind::desktop) continue;
      visit(window);
    }
  }

  // The top-level holding `window` (a frame or its client), or null.
  const TopLevel* topLevelOf(xcb_window_t window) const;
  std::size_t size() const { return windows_.size(); }
  // The windows inside frames without a client watched for WM_STATE: no more than were
  // there at each frame's last search, however many came and went since.
  std::size_t watchedCount() const { return candidates_.size(); }

 private:
  // One handler per event kind; each says whether the event was one of the tree's.
  bool onCreate(const xcb_create_notify_event_t& event);
  bool onDestroy(const xcb_destroy_notify_event_t& event);
  bool onUnmap(const xcb_unmap_notify_event_t& event);
  bool onMap(const xcb_map_notify_event_t& event);
  bool onReparent(const xcb_reparent_notify_event_t& event);
  bool onConfigure(const xcb_configure_notify_event_t& event);
  bool onGravity(const xcb_gravity_notify_event_t& event);
  bool onCirculate(const xcb_circulate_notify_event_t& event);
  bool onProperty(const xcb_property_notify_event_t& event);
  // Property changes of a top-level or its client, looked up in propertyHandlers_.
  void onClientState(TopLevel& window, xcb_window_t changed);  // WM_STATE
  void onFact(TopLevel& window, xcb_window_t changed);         // a property ClientFacts holds

  void track(xcb_window_t window);                        // a new child of the root
  void forget(xcb_window_t window);                       // no longer a child of the root
  void raise(xcb_window_t window);                        // on top of its siblings
  void restack(xcb_window_t window, xcb_window_t below);  // place above `below` (none: bottom)
  void clientChanged(TopLevel& window);                   // the client must be found again
  TopLevel* find(xcb_window_t frame);
  TopLevel* holderOf(xcb_window_t window);  // the top-level that is or holds `window`

  void readTree();
  void readAttributes();
  void findClients(const std::unordered_set<xcb_window_t>& clientList);
  void readFacts();

  // A place in the stacking order. It points at the window's entry, so that walking the
  // order needs no lookups: the map's entries stay where they are until erased, and a
  // window leaves the order when it leaves the map.
  struct Stacked {
    xcb_window_t frame;
    TopLevel* window;
    bool operator==(xcb_window_t other) const { return frame == other; }
  };
  Stacked stacked(xcb_window_t frame);  // a tracked window's place

  struct PropertyHandler {
    xcb_atom_t atom;
    void (WindowMirror::*handle)(TopLevel& window, xcb_window_t changed);
  };

  xcb_connection_t* connection_;
  xcb_window_t root_;
  DesktopAtoms atoms_;
  bool haveResourceExtension_;
  std::vector<PropertyHandler> propertyHandlers_;
  bool treeKnown_ = false;
  std::vector<Stacked> stack_;  // bottom to top, as QueryTree gives them
  std::unordered_map<xcb_window_t, TopLevel> windows_;
  std::unordered_map<xcb_window_t, xcb_window_t> clientFrames_;  // client -> frame
  CandidateWindows candidates_;
  bool pending_ = false;  // some window needs a refresh
};

}  // namespace tovrin::platform::x11
