/*
 * Keeps a local copy of the root window's children, their stacking order and the client window
 * inside each, so that callers need not query the server for every question. start() selects root
 * events, apply() folds each event into the copy and marks what has become stale, and refresh()
 * fetches the stale parts in batches. The steps of refresh() depend on each other: tree, then
 * attributes, then clients, then facts. windows_ is keyed by top-level window, stack_ runs from
 * bottom to top, and clientFrames_ and candidateFrames_ lead from inner windows back to their
 * top-level one.
 */
#include "helper/platform/linux/x11_window_mirror.h"

#include "helper/platform/linux/x11_properties.h"

#include <xcb/res.h>

#include <algorithm>

namespace tovrin::platform::x11 {
namespace {

// Substructure events report clients entering or leaving a frame. Property events are needed too,
// because a top-level window can be its own client.
constexpr std::uint32_t frameEvents =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::uint32_t clientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr int deepestClientLevel = 3;  // frame, its children, grandchildren, great-grandchildren

// The mask replaces the one this connection had on the window. Selecting clientEvents on a frame
// would therefore drop its substructure events, which is why callers leave frames out.
void selectEvents(xcb_connection_t* connection, xcb_window_t window, std::uint32_t mask) {
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

// Fullscreen is tested first, so it overrides the kind: a fullscreen dock gets 0, a plain dock 20.
// The above state counts only for normal and desktop windows, which get 3 with it and 0 without.
std::int64_t layerOf(const ClientFacts& facts) {
  if (facts.fullscreen) return 0;
  switch (facts.kind) {
    case WindowKind::dock:
      return 20;
    case WindowKind::notification:
      return 25;
    case WindowKind::popup:
      return 101;
    case WindowKind::normal:
    case WindowKind::desktop:
      break;
  }
  return facts.above ? 3 : 0;
}

// The result runs parallel to windows, with 0 where the server named no process, so callers can
// pair the two by index. All requests are sent before the first reply is awaited.
std::vector<pid_t> resourcePids(xcb_connection_t* connection,
                                const std::vector<xcb_window_t>& windows) {
  std::vector<xcb_res_query_client_ids_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (xcb_window_t window : windows) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    cookies.push_back(xcb_res_query_client_ids(connection, 1, &spec));
  }
  std::vector<pid_t> pids;
  pids.reserve(windows.size());
  for (auto cookie : cookies) {
    auto reply = take(connection, cookie, xcb_res_query_client_ids_reply);
    pid_t pid = 0;
    if (reply) {
      for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
           xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0) continue;
        if (xcb_res_client_id_value_value_length(ids.data) < 1) continue;
        pid = static_cast<pid_t>(*xcb_res_client_id_value_value(ids.data));
      }
    }
    pids.push_back(pid);
  }
  return pids;
}

WindowMirror::WindowMirror(xcb_connection_t* connection, xcb_window_t root,
                           const DesktopAtoms& atoms, bool haveResourceExtension)
    : connection_(connection),
      root_(root),
      atoms_(atoms),
      haveResourceExtension_(haveResourceExtension) {}

// Only selects events and marks the tree as unknown; the reading itself happens in the next
// refresh().
void WindowMirror::start() {
  // Selected before the tree is read, so no change after the reading is missed.
  selectEvents(connection_, root_,
               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
  treeKnown_ = false;
  pending_ = true;
}

TopLevel* WindowMirror::find(xcb_window_t frame) {
  auto found = windows_.find(frame);
  return found == windows_.end() ? nullptr : &found->second;
}

// Accepts a top-level window or the client inside one. Windows that are merely candidates are not
// resolved, and the result is null for them.
const TopLevel* WindowMirror::topLevelOf(xcb_window_t window) const {
  auto found = windows_.find(window);
  if (found != windows_.end()) return &found->second;
  auto client = clientFrames_.find(window);
  if (client == clientFrames_.end()) return nullptr;
  found = windows_.find(client->second);
  return found == windows_.end() ? nullptr : &found->second;
}

// An existing record is left as it is, so readTree() can call this for every child without losing
// what is already known.
void WindowMirror::track(xcb_window_t window) {
  auto [entry, added] = windows_.try_emplace(window);
  if (added) entry->second.frame = window;
  pending_ = true;
}

void WindowMirror::forget(xcb_window_t window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  // All references to the window go with it. The client's entry must be removed while the record
  // still exists, since the record holds the key.
  std::erase_if(candidateFrames_, [&](const auto& entry) { return entry.second == window; });
  // A window that is its own client has no entry in clientFrames_.
  if (found->second.client != window) clientFrames_.erase(found->second.client);
  windows_.erase(found);
  std::erase(stack_, window);
}

// Places window directly above below, or at the bottom when below is none. With A, B, C from the
// bottom up, restack(A, B) gives B, A, C.
void WindowMirror::restack(xcb_window_t window, xcb_window_t below) {
  auto at = std::find(stack_.begin(), stack_.end(), window);
  if (at != stack_.end()) stack_.erase(at);
  if (below == XCB_WINDOW_NONE) {
    stack_.insert(stack_.begin(), window);
    return;
  }
  // Searched only after the erase above, which would have invalidated an earlier iterator.
  auto sibling = std::find(stack_.begin(), stack_.end(), below);
  if (sibling == stack_.end()) {
    // A sibling we never heard of: read the order again rather than guess.
    stack_.push_back(window);
    treeKnown_ = false;
    pending_ = true;
    return;
  }
  stack_.insert(sibling + 1, window);
}

void WindowMirror::clientChanged(TopLevel& window) {
  // The facts were read from the old client, so they have to be read again along with it.
  window.needsClient = true;
  window.needsFacts = true;
  pending_ = true;
}

// Sends no requests; it edits the copy and sets flags for refresh(). The result is false for
// events the mirror does not handle, among them property changes on the root. In structure events,
// e->event tells whether the root or a frame reported it, and the two cases mean different things.
bool WindowMirror::apply(const xcb_generic_event_t* event) {
  // The high bit marks events made with SendEvent; it is masked off so that they match the same
  // cases.
  switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
      if (e->parent == root_) {
        track(e->window);
        TopLevel& window = windows_[e->window];
        window.x = e->x;
        window.y = e->y;
        window.width = e->width;
        window.height = e->height;
        window.border = e->border_width;
        window.overrideRedirect = e->override_redirect != 0;
        // A tree reading may have listed this window before its creation event was handled, and it
        // must not appear twice.
        std::erase(stack_, e->window);
        stack_.push_back(e->window);  // new windows start on top
      } else if (TopLevel* frame = find(e->parent); frame != nullptr && !frame->managed) {
        // The frame has no client with WM_STATE yet, and the new child may be it or contain it.
        clientChanged(*frame);
      }
      return true;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      if (e->event == root_) {
        forget(e->window);
      } else if (TopLevel* frame = find(e->event); frame != nullptr && frame->client == e->window) {
        clientChanged(*frame);
      }
      return true;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      if (e->event == root_) {
        // Only visibility changes; client and facts are kept for the next mapping.
        if (TopLevel* window = find(e->window)) window->viewable = false;
      } else if (TopLevel* frame = find(e->event);
                 frame != nullptr && frame->client == e->window && frame->client != frame->frame) {
        // The client was unmapped inside its frame, so the frame may be about to lose it.
        clientChanged(*frame);
      }
      return true;
    }
    case XCB_MAP_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      if (e->event == root_) {
        if (TopLevel* window = find(e->window)) {
          window->viewable = true;
          // Until a client with WM_STATE is found, each mapping may have brought one.
          if (!window->managed) clientChanged(*window);
          pending_ = true;
        }
      } else if (TopLevel* frame = find(e->event); frame != nullptr && !frame->managed) {
        clientChanged(*frame);
      }
      return true;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
      if (e->event == root_) {
        if (e->parent == root_) {
          track(e->window);
          TopLevel& window = windows_[e->window];
          window.x = e->x;
          window.y = e->y;
          // The event carries a position but no size or border, so those are asked for.
          window.needsAttributes = true;
          clientChanged(window);
          std::erase(stack_, e->window);
          stack_.push_back(e->window);
        } else {
          // A child of another window is no longer top-level.
          forget(e->window);
        }
      } else if (TopLevel* frame = find(e->event)) {
        // A client arriving in its frame, or leaving it.
        if (e->parent == frame->frame || frame->client == e->window) clientChanged(*frame);
      }
      return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      // Frames report their children's changes too, but geometry is kept only for top-level
      // windows.
      if (e->event != root_) return true;
      TopLevel* window = find(e->window);
      if (window == nullptr) return true;
      window->x = e->x;
      window->y = e->y;
      window->width = e->width;
      window->height = e->height;
      window->border = e->border_width;
      window->overrideRedirect = e->override_redirect != 0;
      restack(e->window, e->above_sibling);
      return true;
    }
    case XCB_GRAVITY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_gravity_notify_event_t*>(event);
      if (e->event != root_) return true;
      if (TopLevel* window = find(e->window)) {
        // A gravity move changes neither size nor stacking.
        window->x = e->x;
        window->y = e->y;
      }
      return true;
    }
    case XCB_CIRCULATE_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
      if (e->event != root_ || find(e->window) == nullptr) return true;
      std::erase(stack_, e->window);
      if (e->place == XCB_PLACE_ON_TOP) {
        stack_.push_back(e->window);
      } else {
        stack_.insert(stack_.begin(), e->window);
      }
      return true;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (e->window == root_) return false;
      TopLevel* window = find(e->window);
      // The window is looked up as a top-level window, then as a known client, then as a
      // candidate. For a candidate only WM_STATE matters, since that is what would make it the
      // client.
      if (window == nullptr) {
        auto client = clientFrames_.find(e->window);
        if (client == clientFrames_.end()) {
          auto candidate = candidateFrames_.find(e->window);
          if (candidate == candidateFrames_.end() || e->atom != atoms_.wmState) return false;
          TopLevel* frame = find(candidate->second);
          if (frame != nullptr && !frame->managed) clientChanged(*frame);
          return true;
        }
        window = find(client->second);
        if (window == nullptr) return false;
      }
      if (e->atom == atoms_.wmState) {
        // Either the current client gained or lost the property, or an unmanaged window may now
        // have a client. Both need a new search.
        if (e->window == window->client || !window->managed) clientChanged(*window);
      } else if (e->window == window->client &&
                 (e->atom == atoms_.windowOpacity || e->atom == atoms_.windowType ||
                  e->atom == atoms_.wmStateProperty || e->atom == atoms_.wmDesktop ||
                  e->atom == atoms_.wmPid || e->atom == XCB_ATOM_WM_CLASS)) {
        // The client is still the same, so its properties are read again without a search.
        window->needsFacts = true;
        pending_ = true;
      }
      return true;
    }
    default:
      return false;
  }
}

void WindowMirror::refresh(const std::unordered_set<xcb_window_t>& clientList) {
  if (!pending_ && treeKnown_) return;
  // Cleared before the steps run, so a request they raise themselves, as track() does in
  // readTree(), survives for the next call.
  pending_ = false;
  if (!treeKnown_) readTree();
  // Attributes come first because findClients() skips windows whose attributes are still unread,
  // and readFacts() skips those still lacking attributes or a client search.
  readAttributes();
  findClients(clientList);
  readFacts();
}

void WindowMirror::readTree() {
  auto tree = take(connection_, xcb_query_tree(connection_, root_), xcb_query_tree_reply);
  // The old copy stays in use and treeKnown_ stays false, so the next refresh() tries again.
  if (!tree) return;
  treeKnown_ = true;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  int count = xcb_query_tree_children_length(tree.get());
  std::unordered_set<xcb_window_t> present(children, children + count);
  // Collected first, because forget() erases from the map this loop walks.
  std::vector<xcb_window_t> gone;
  for (const auto& [frame, window] : windows_) {
    if (!present.contains(frame)) gone.push_back(frame);
  }
  for (xcb_window_t frame : gone) forget(frame);
  // The server lists children from bottom to top, the same order as stack_.
  stack_.assign(children, children + count);
  for (xcb_window_t child : stack_) track(child);
}

void WindowMirror::readAttributes() {
  // These pointers hold because nothing is added to or erased from windows_ before they are used.
  std::vector<TopLevel*> asking;
  for (auto& [frame, window] : windows_) {
    if (window.needsAttributes) asking.push_back(&window);
  }
  if (asking.empty()) return;
  struct Cookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
  };
  std::vector<Cookies> cookies;
  cookies.reserve(asking.size());
  for (TopLevel* window : asking) {
    // Selected before asking, so the answers and the later events fit together.
    selectEvents(connection_, window->frame, frameEvents);
    cookies.push_back({xcb_get_window_attributes(connection_, window->frame),
                       xcb_get_geometry(connection_, window->frame)});
  }
  for (std::size_t i = 0; i < asking.size(); ++i) {
    TopLevel& window = *asking[i];
    auto attributes = take(connection_, cookies[i].attributes, xcb_get_window_attributes_reply);
    auto geometry = take(connection_, cookies[i].geometry, xcb_get_geometry_reply);
    // Cleared on failure as well, so a window that has vanished is not asked about again.
    window.needsAttributes = false;
    if (!attributes || !geometry) {
      // Gone already; its destruction event is on the way.
      window.viewable = false;
      continue;
    }
    window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    window.inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    window.overrideRedirect = attributes->override_redirect != 0;
    window.x = geometry->x;
    window.y = geometry->y;
    window.width = geometry->width;
    window.height = geometry->height;
    window.border = geometry->border_width;
  }
}

void WindowMirror::findClients(const std::unordered_set<xcb_window_t>& clientList) {
  // Breadth first, one round trip per level for every window at once: the first
  // window carrying WM_STATE at the shallowest level is the client.
  struct Search {
    TopLevel* window;
    std::vector<xcb_window_t> level;  // windows to check at this depth
    std::optional<xcb_window_t> found;
  };
  std::vector<Search> searches;
  for (auto& [frame, window] : windows_) {
    // A window that is not viewable keeps needsClient set and is searched once it has been mapped.
    if (window.needsClient && !window.needsAttributes && window.viewable && !window.inputOnly) {
      searches.push_back({&window, {frame}, std::nullopt});
    }
  }
  if (searches.empty()) return;

  for (int depth = 0; depth <= deepestClientLevel; ++depth) {
    struct Asked {
      Search* search;
      xcb_window_t window;
      xcb_get_property_cookie_t state;
    };
    std::vector<Asked> asked;
    for (Search& search : searches) {
      if (search.found || search.level.empty()) continue;
      // The window manager's client list names the likely child; check it alone first.
      std::vector<xcb_window_t> hinted;
      for (xcb_window_t window : search.level) {
        if (clientList.contains(window)) hinted.push_back(window);
      }
      // At depth 0 the level is the frame alone. Below that, a hint drops the other windows of the
      // level, and deeper levels then descend from the hinted ones only.
      if (!hinted.empty() && depth > 0) search.level = hinted;
      for (xcb_window_t window : search.level) {
        // The frame already has its own, wider event mask, and selecting here would replace it.
        if (window != search.window->frame) {
          // Selected before asking: a WM_STATE set after this reading still reaches us.
          selectEvents(connection_, window, clientEvents);
          candidateFrames_[window] = search.window->frame;
        }
        // Zero length is requested, as the reply's type alone shows whether the property exists.
        asked.push_back(
            {&search, window,
             xcb_get_property(connection_, 0, window, atoms_.wmState, XCB_ATOM_ANY, 0, 0)});
      }
    }
    if (asked.empty()) break;
    for (const Asked& question : asked) {
      auto state = take(connection_, question.state, xcb_get_property_reply);
      // Replies are read in the order of asking, so the first match in a level wins.
      if (state && state->type != XCB_ATOM_NONE && !question.search->found)
        question.search->found = question.window;
    }
    if (depth == deepestClientLevel) break;
    // The next level: the children of every window checked without success.
    struct Listed {
      Search* search;
      xcb_query_tree_cookie_t tree;
    };
    std::vector<Listed> listed;
    for (Search& search : searches) {
      if (search.found) continue;
      for (xcb_window_t window : search.level)
        listed.push_back({&search, xcb_query_tree(connection_, window)});
      // Emptied once the child queries are sent, then refilled from their replies. If it stays
      // empty, the loop above skips this search at the next depth.
      search.level.clear();
    }
    if (listed.empty()) break;
    for (const Listed& list : listed) {
      auto tree = take(connection_, list.tree, xcb_query_tree_reply);
      if (!tree) continue;
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      list.search->level.insert(list.search->level.end(), children,
                                children + xcb_query_tree_children_length(tree.get()));
    }
  }

  for (Search& search : searches) {
    TopLevel& window = *search.window;
    // Without any WM_STATE the top-level window stands in as its own client, with managed left
    // false, so later events can still start a new search.
    xcb_window_t client = search.found.value_or(window.frame);
    // The old client's entry is removed before the new one is written, so it no longer leads to
    // this window.
    if (window.client != window.frame) clientFrames_.erase(window.client);
    if (client != window.client)
      window.facts.pid = 0;  // a different window: ask for its owner again
    window.client = client;
    window.managed = search.found.has_value();
    if (window.managed) {
      // Candidates are watched only while the client is unknown.
      std::erase_if(candidateFrames_,
                    [&](const auto& entry) { return entry.second == window.frame; });
    }
    if (client != window.frame) clientFrames_[client] = window.frame;
    window.needsClient = false;
    window.needsFacts = true;
  }
}

// Reads the client's properties in one batch and rebuilds the facts from them, apart from the pid,
// which is kept until the client changes.
void WindowMirror::readFacts() {
  struct Asked {
    TopLevel* window;
    xcb_get_property_cookie_t opacity, type, state, desktop, pid, wmClass;
  };
  std::vector<Asked> asked;
  std::vector<xcb_window_t> needPid;
  std::vector<TopLevel*> needPidWindows;
  for (auto& [frame, window] : windows_) {
    if (!window.needsFacts || window.needsClient || window.needsAttributes) continue;
    xcb_window_t client = window.client;
    // When the client is the frame itself, readAttributes() has already selected property events
    // on it.
    if (client != window.frame) selectEvents(connection_, client, clientEvents);
    asked.push_back(
        {&window,
         xcb_get_property(connection_, 0, client, atoms_.windowOpacity, XCB_ATOM_CARDINAL, 0, 1),
         xcb_get_property(connection_, 0, client, atoms_.windowType, XCB_ATOM_ATOM, 0, 32),
         xcb_get_property(connection_, 0, client, atoms_.wmStateProperty, XCB_ATOM_ATOM, 0, 64),
         xcb_get_property(connection_, 0, client, atoms_.wmDesktop, XCB_ATOM_CARDINAL, 0, 1),
         xcb_get_property(connection_, 0, client, atoms_.wmPid, XCB_ATOM_CARDINAL, 0, 1),
         xcb_get_property(connection_, 0, client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256)});
    if (window.facts.pid == 0 && haveResourceExtension_) {
      needPid.push_back(client);
      needPidWindows.push_back(&window);
    }
  }
  if (asked.empty()) return;
  std::vector<pid_t> pids =
      resourcePids(connection_, needPid);  // sent before the replies below are read

  for (const Asked& question : asked) {
    TopLevel& window = *question.window;
    ClientFacts& facts = window.facts;
    window.needsFacts = false;
    auto opacity = cardinalProperty(connection_, question.opacity);
    // The full 32-bit range maps to 0 through 1: 0xffffffff gives 1.0 and 0x7fffffff about 0.5. A
    // missing property means opaque.
    facts.alpha = opacity ? static_cast<double>(*opacity) / 4294967295.0 : 1.0;
    facts.kind = WindowKind::normal;
    for (xcb_atom_t type : atomListProperty(connection_, question.type)) {
      if (type == atoms_.typeDesktop)
        facts.kind = WindowKind::desktop;
      else if (type == atoms_.typeDock)
        facts.kind = WindowKind::dock;
      else if (type == atoms_.typeNotification)
        facts.kind = WindowKind::notification;
      else if (type == atoms_.typePopupMenu || type == atoms_.typeDropdownMenu ||
               type == atoms_.typeTooltip || type == atoms_.typeCombo || type == atoms_.typeDnd)
        facts.kind = WindowKind::popup;
      else
        continue;
      break;  // the first type this backend knows decides
    }
    // Cleared first, so that a state missing from the new list does not linger.
    facts.above = facts.fullscreen = facts.hidden = false;
    for (xcb_atom_t state : atomListProperty(connection_, question.state)) {
      facts.above = facts.above || state == atoms_.stateAbove;
      facts.fullscreen = facts.fullscreen || state == atoms_.stateFullscreen;
      facts.hidden = facts.hidden || state == atoms_.stateHidden;
    }
    facts.desktop = cardinalProperty(connection_, question.desktop);
    auto claimedPid = cardinalProperty(connection_, question.pid);
    facts.wmClass = wmClassOf(connection_, question.wmClass);
    // The upper bound keeps the value positive when cast to a signed pid_t.
    if (facts.pid == 0 && claimedPid && *claimedPid > 0 && *claimedPid <= 0x7fffffffu) {
      // Only for a client the server cannot name (remote); overridden below otherwise.
      facts.pid = static_cast<pid_t>(*claimedPid);
    }
  }
  for (std::size_t i = 0; i < needPidWindows.size(); ++i) {
    // Index i pairs both lists, as resourcePids() returns one entry per window asked. Zero leaves
    // the client's own claim standing.
    if (pids[i] > 0) needPidWindows[i]->facts.pid = pids[i];
  }
}

}  // namespace tovrin::platform::x11
