#include "helper/platform/backends/x11/x11_window_mirror.h"

#include "helper/platform/backends/x11/x11_client_search.h"

#include <algorithm>

namespace tovrin::platform::x11 {
namespace {

constexpr std::uint32_t frameEvents =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::uint32_t clientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;

void selectEvents(xcb_connection_t* connection, xcb_window_t window, std::uint32_t mask) {
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

template <typename Event>
const Event& as(const xcb_generic_event_t* event) {
  return *reinterpret_cast<const Event*>(event);
}

}  // namespace

WindowMirror::WindowMirror(xcb_connection_t* connection, xcb_window_t root,
                           const DesktopAtoms& atoms, bool haveResourceExtension)
    : connection_(connection),
      root_(root),
      atoms_(atoms),
      haveResourceExtension_(haveResourceExtension),
      propertyHandlers_{
          {atoms.wmState, &WindowMirror::onClientState},
          {atoms.windowOpacity, &WindowMirror::onFact},
          {atoms.windowType, &WindowMirror::onFact},
          {atoms.wmStateProperty, &WindowMirror::onFact},
          {atoms.wmDesktop, &WindowMirror::onFact},
          {atoms.wmPid, &WindowMirror::onFact},
          {XCB_ATOM_WM_CLASS, &WindowMirror::onFact},
      } {}

void WindowMirror::start() {
  // Selected before the tree is read, so no change after the reading is missed. The
  // root's own ConfigureNotify is how the server tells of a monitor set or deleted.
  selectEvents(connection_, root_,
               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                   XCB_EVENT_MASK_PROPERTY_CHANGE);
  treeKnown_ = false;
  pending_ = true;
}

TopLevel* WindowMirror::find(xcb_window_t frame) {
  auto found = windows_.find(frame);
  return found == windows_.end() ? nullptr : &found->second;
}

TopLevel* WindowMirror::holderOf(xcb_window_t window) {
  if (TopLevel* found = find(window)) return found;
  auto client = clientFrames_.find(window);
  return client == clientFrames_.end() ? nullptr : find(client->second);
}

const TopLevel* WindowMirror::topLevelOf(xcb_window_t window) const {
  return const_cast<WindowMirror*>(this)->holderOf(window);
}

void WindowMirror::track(xcb_window_t window) {
  auto [entry, added] = windows_.try_emplace(window);
  if (added) entry->second.frame = window;
  pending_ = true;
}

void WindowMirror::forget(xcb_window_t window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  candidates_.forgetFrame(window);
  if (found->second.client != window) clientFrames_.erase(found->second.client);
  windows_.erase(found);
  std::erase(stack_, window);
}

WindowMirror::Stacked WindowMirror::stacked(xcb_window_t frame) {
  return {frame, &windows_.at(frame)};
}

void WindowMirror::raise(xcb_window_t window) {
  std::erase(stack_, window);
  stack_.push_back(stacked(window));
}

void WindowMirror::restack(xcb_window_t window, xcb_window_t below) {
  auto at = std::find(stack_.begin(), stack_.end(), window);
  if (at != stack_.end()) stack_.erase(at);
  if (below == XCB_WINDOW_NONE) {
    stack_.insert(stack_.begin(), stacked(window));
    return;
  }
  auto sibling = std::find(stack_.begin(), stack_.end(), below);
  if (sibling == stack_.end()) {
    // A sibling we never heard of: read the order again rather than guess.
    stack_.push_back(stacked(window));
    treeKnown_ = false;
    pending_ = true;
    return;
  }
  stack_.insert(sibling + 1, stacked(window));
}

void WindowMirror::clientChanged(TopLevel& window) {
  window.unlearn(TopLevel::Known::client);
  pending_ = true;
}

bool WindowMirror::apply(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY:
      return onCreate(as<xcb_create_notify_event_t>(event));
    case XCB_DESTROY_NOTIFY:
      return onDestroy(as<xcb_destroy_notify_event_t>(event));
    case XCB_UNMAP_NOTIFY:
      return onUnmap(as<xcb_unmap_notify_event_t>(event));
    case XCB_MAP_NOTIFY:
      return onMap(as<xcb_map_notify_event_t>(event));
    case XCB_REPARENT_NOTIFY:
      return onReparent(as<xcb_reparent_notify_event_t>(event));
    case XCB_CONFIGURE_NOTIFY:
      return onConfigure(as<xcb_configure_notify_event_t>(event));
    case XCB_GRAVITY_NOTIFY:
      return onGravity(as<xcb_gravity_notify_event_t>(event));
    case XCB_CIRCULATE_NOTIFY:
      return onCirculate(as<xcb_circulate_notify_event_t>(event));
    case XCB_PROPERTY_NOTIFY:
      return onProperty(as<xcb_property_notify_event_t>(event));
    default:
      return false;
  }
}

bool WindowMirror::onCreate(const xcb_create_notify_event_t& e) {
  if (e.parent == root_) {
    track(e.window);
    TopLevel& window = windows_[e.window];
    window.x = e.x;
    window.y = e.y;
    window.width = e.width;
    window.height = e.height;
    window.border = e.border_width;
    window.overrideRedirect = e.override_redirect != 0;
    raise(e.window);  // new windows start on top
  } else if (TopLevel* frame = find(e.parent); frame != nullptr && !frame->managed()) {
    clientChanged(*frame);
  }
  return true;
}

bool WindowMirror::onDestroy(const xcb_destroy_notify_event_t& e) {
  candidates_.forgetWindow(e.window);
  if (e.event == root_) {
    forget(e.window);
  } else if (TopLevel* frame = find(e.event); frame != nullptr && frame->client == e.window) {
    clientChanged(*frame);
  }
  return true;
}

bool WindowMirror::onUnmap(const xcb_unmap_notify_event_t& e) {
  if (e.event == root_) {
    if (TopLevel* window = find(e.window)) window->viewable = false;
  } else if (TopLevel* frame = find(e.event);
             frame != nullptr && frame->client == e.window && frame->client != frame->frame) {
    clientChanged(*frame);
  }
  return true;
}

bool WindowMirror::onMap(const xcb_map_notify_event_t& e) {
  if (e.event == root_) {
    if (TopLevel* window = find(e.window)) {
      window->viewable = true;
      // Until a client with WM_STATE is found, each mapping may have brought one.
      if (!window->managed()) clientChanged(*window);
      pending_ = true;
    }
  } else if (TopLevel* frame = find(e.event); frame != nullptr && !frame->managed()) {
    clientChanged(*frame);
  }
  return true;
}

bool WindowMirror::onReparent(const xcb_reparent_notify_event_t& e) {
  // Reported to the old parent, or arrived at the root: no longer where it was checked.
  if (e.parent != e.event || e.parent == root_) candidates_.forgetWindow(e.window);
  if (e.event == root_) {
    if (e.parent == root_) {
      track(e.window);
      TopLevel& window = windows_[e.window];
      window.x = e.x;
      window.y = e.y;
      window.unlearn(TopLevel::Known::attributes);
      clientChanged(window);
      raise(e.window);
    } else {
      forget(e.window);
    }
  } else if (TopLevel* frame = find(e.event)) {
    // A client arriving in its frame, or leaving it.
    if (e.parent == frame->frame || frame->client == e.window) clientChanged(*frame);
  }
  return true;
}

bool WindowMirror::onConfigure(const xcb_configure_notify_event_t& e) {
  if (e.event != root_) {
    // A client resized in its frame (the frames' substructure is selected).
    TopLevel* frame = find(e.event);
    if (frame != nullptr && frame->client == e.window) {
      frame->clientWidth = e.width;
      frame->clientHeight = e.height;
    }
    return true;
  }
  TopLevel* window = find(e.window);
  if (window == nullptr) return true;
  // A frame resized may hold its client otherwise now (deeper than the events reach):
  // its size is asked again with the facts.
  if (window->client != window->frame && (window->width != e.width || window->height != e.height)) {
    window->unlearn(TopLevel::Known::facts);
    pending_ = true;
  }
  window->x = e.x;
  window->y = e.y;
  window->width = e.width;
  window->height = e.height;
  window->border = e.border_width;
  window->overrideRedirect = e.override_redirect != 0;
  restack(e.window, e.above_sibling);
  return true;
}

bool WindowMirror::onGravity(const xcb_gravity_notify_event_t& e) {
  if (e.event != root_) return true;
  if (TopLevel* window = find(e.window)) {
    window->x = e.x;
    window->y = e.y;
  }
  return true;
}

bool WindowMirror::onCirculate(const xcb_circulate_notify_event_t& e) {
  if (e.event != root_ || find(e.window) == nullptr) return true;
  if (e.place == XCB_PLACE_ON_TOP) {
    raise(e.window);
  } else {
    std::erase(stack_, e.window);
    stack_.insert(stack_.begin(), stacked(e.window));
  }
  return true;
}

bool WindowMirror::onProperty(const xcb_property_notify_event_t& e) {
  if (e.window == root_) return false;
  if (TopLevel* window = holderOf(e.window)) {
    for (const PropertyHandler& handler : propertyHandlers_) {
      if (handler.atom != e.atom) continue;
      (this->*handler.handle)(*window, e.window);
      break;
    }
    return true;
  }
  if (clientFrames_.contains(e.window)) return false;  // a client whose frame is gone
  std::optional<xcb_window_t> candidate = candidates_.frameOf(e.window);
  if (!candidate || e.atom != atoms_.wmState) return false;
  TopLevel* frame = find(*candidate);
  if (frame != nullptr && !frame->managed()) clientChanged(*frame);
  return true;
}

void WindowMirror::onClientState(TopLevel& window, xcb_window_t changed) {
  if (changed == window.client || !window.managed()) clientChanged(window);
}

void WindowMirror::onFact(TopLevel& window, xcb_window_t changed) {
  if (changed != window.client) return;
  window.unlearn(TopLevel::Known::facts);
  pending_ = true;
}

void WindowMirror::refresh(const std::unordered_set<xcb_window_t>& clientList) {
  if (!pending_ && treeKnown_) return;
  pending_ = false;
  if (!treeKnown_) readTree();
  readAttributes();
  findClients(clientList);
  readFacts();
}

void WindowMirror::readTree() {
  auto tree = take(connection_, xcb_query_tree(connection_, root_), xcb_query_tree_reply);
  if (!tree) return;
  treeKnown_ = true;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  int count = xcb_query_tree_children_length(tree.get());
  std::unordered_set<xcb_window_t> present(children, children + count);
  std::vector<xcb_window_t> gone;
  for (const auto& [frame, window] : windows_) {
    if (!present.contains(frame)) gone.push_back(frame);
  }
  for (xcb_window_t frame : gone) forget(frame);
  stack_.clear();
  stack_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    track(children[i]);
    stack_.push_back(stacked(children[i]));
  }
}

void WindowMirror::readAttributes() {
  std::vector<TopLevel*> asking;
  for (auto& [frame, window] : windows_) {
    if (!window.knows(TopLevel::Known::attributes)) asking.push_back(&window);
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
    window.known = TopLevel::Known::attributes;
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
  std::vector<TopLevel*> searched;
  std::vector<xcb_window_t> frames;
  for (auto& [frame, window] : windows_) {
    // Hidden ones too: the clients of frames on other desktops are known by the time
    // they are shown, and a client list naming them needs no requests of its own.
    if (window.known == TopLevel::Known::attributes && !window.inputOnly) {
      searched.push_back(&window);
      frames.push_back(frame);
    }
  }
  if (searched.empty()) return;
  std::vector<ClientSearch::Outcome> outcomes =
      ClientSearch(connection_, atoms_.wmState).run(frames, clientList);

  for (std::size_t i = 0; i < searched.size(); ++i) {
    TopLevel& window = *searched[i];
    const ClientSearch::Outcome& outcome = outcomes[i];
    xcb_window_t client = outcome.client.value_or(window.frame);
    // A frame whose client went (destroyed, or withdrawn by the window manager) stays
    // empty until a client appears in it again, however long the manager takes it down.
    const bool heldOne = window.holding == TopLevel::Holding::nothing ||
                         (window.managed() && window.client != window.frame);
    if (window.client != window.frame) clientFrames_.erase(window.client);
    if (client != window.client)
      window.facts.pid = 0;  // a different window: ask for its owner again
    window.client = client;
    window.holding = outcome.client ? TopLevel::Holding::client
                     : heldOne      ? TopLevel::Holding::nothing
                                    : TopLevel::Holding::itself;
    if (window.managed()) {
      candidates_.forgetFrame(window.frame);
    } else {
      candidates_.watch(window.frame, outcome.checked);
    }
    if (client != window.frame) clientFrames_[client] = window.frame;
    window.known = TopLevel::Known::client;
  }
}

void WindowMirror::readFacts() {
  struct Asked {
    TopLevel* window;
    std::optional<xcb_res_query_client_ids_cookie_t> pid;
    std::optional<xcb_get_geometry_cookie_t> clientSize;
    FactsQuestions questions;
  };
  std::vector<Asked> asked;
  for (auto& [frame, window] : windows_) {
    if (window.known != TopLevel::Known::client) continue;
    xcb_window_t client = window.client;
    if (client != window.frame) selectEvents(connection_, client, clientEvents);
    Asked& question = asked.emplace_back();
    question.window = &window;
    if (window.facts.pid == 0 && haveResourceExtension_)
      question.pid = askResourcePid(connection_, client);
    if (client != window.frame) question.clientSize = xcb_get_geometry(connection_, client);
    question.questions = askFacts(connection_, atoms_, client);
  }
  // Read in the order asked: an answer read out of turn costs a walk past every answer
  // that came before it.
  for (const Asked& question : asked) {
    TopLevel& window = *question.window;
    const pid_t owner = question.pid ? readResourcePid(connection_, *question.pid) : 0;
    window.clientWidth = window.clientHeight = 0;
    if (question.clientSize) {
      if (auto size = take(connection_, *question.clientSize, xcb_get_geometry_reply)) {
        window.clientWidth = size->width;
        window.clientHeight = size->height;
      }
    }
    window.known = TopLevel::Known::facts;
    x11::readFacts(connection_, atoms_, question.questions, window.facts);
    if (owner > 0) window.facts.pid = owner;
  }
}

}  // namespace tovrin::platform::x11
