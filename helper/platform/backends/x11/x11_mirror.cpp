#include "helper/platform/backends/x11/x11_mirror.h"

#include "helper/platform/backends/x11/x11_properties.h"
#include "helper/platform/queues.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <algorithm>
#include <chrono>

namespace tovrin::platform::x11 {
namespace {

// A burst of events can keep refilling the queue while it is drained; the rest waits
// for the next readiness of the descriptor.
constexpr int maxPumpRounds = 8;
// Any client may write the root's _NET_CLIENT_LIST; no desktop manages more windows.
constexpr std::uint32_t maxClientListEntries = 4096;
// How often the monitors are read again on a server whose events tell of their changes.
constexpr double monitorBackstopSeconds = 60;

}  // namespace

X11Mirror::X11Mirror(asio::io_context& mainLoop, std::string displayName,
                     double resyncIntervalSeconds)
    : mainLoop_(mainLoop),
      displayName_(std::move(displayName)),
      resyncIntervalSeconds_(resyncIntervalSeconds),
      timer_(mainLoop),
      connector_(displayName_) {}

void X11Mirror::start() {
  // The first answers want the desktop if it is there: wait for it, within the bound.
  connector_.begin();
  if (connector_.waitFinished(replyTimeoutMs)) {
    takeConnection();
  } else {
    awaitConnection();
  }
  armTimer();
}

X11Mirror::~X11Mirror() {  // NOLINT(bugprone-exception-escape): see the header
  *alive_ = false;
  timer_.cancel();
  // Before the connector and the connection close the descriptors they wait on.
  connectorReady_.reset();
  descriptor_.reset();
}

const std::vector<Monitor>& X11Mirror::displaysFor(DisplayQuery query) {
  const bool afresh = query == DisplayQuery::count || query == DisplayQuery::main;
  return monitors(afresh && !runningTimerWork());
}

void X11Mirror::onDisplaysChanged(std::function<void()> callback) {
  displayCallbacks_.push_back(std::move(callback));
}

void X11Mirror::onUpdate(std::function<void(const DesktopState&)> callback) {
  updateCallbacks_.push_back(std::move(callback));
}

void X11Mirror::connect() {
  if (connector_.busy()) return;  // the last attempt is still waiting for its server
  connector_.begin();
  awaitConnection();
}

void X11Mirror::awaitConnection() {
  if (!connectorReady_) {
    connectorReady_ = std::make_unique<DescriptorWait>(mainLoop_, connector_.readyDescriptor(),
                                                       [this] { takeConnection(); });
  }
  connectorReady_->arm();
}

void X11Mirror::takeConnection() {
  std::optional<std::unique_ptr<Connection>> outcome = connector_.collect();
  if (outcome && *outcome && !connection_) setUp(std::move(*outcome));
}

void X11Mirror::setUp(std::unique_ptr<Connection> connection) {
  ++changeCount_;
  connection_ = std::move(connection);
  xcb_connection_t* c = connection_->get();
  prefetchExtensions(c, {&xcb_res_id, &xcb_randr_id});
  atoms_ = DesktopAtoms::intern(c);

  haveResource_ = false;
  if (const auto* res = xcb_get_extension_data(c, &xcb_res_id); res != nullptr && res->present) {
    auto version = take(c, xcb_res_query_version(c, 1, 2), xcb_res_query_version_reply);
    haveResource_ = version && (version->server_major > 1 || version->server_minor >= 2);
  }
  haveRandr_ = haveMonitors_ = false;
  if (const auto* randr = xcb_get_extension_data(c, &xcb_randr_id);
      randr != nullptr && randr->present) {
    auto version = take(c, xcb_randr_query_version(c, 1, 5), xcb_randr_query_version_reply);
    haveRandr_ = version != nullptr;
    haveMonitors_ = version && (version->major_version > 1 || version->minor_version >= 5);
    randrFirstEvent_ = randr->first_event;
    if (haveRandr_) {
      xcb_randr_select_input(
          c, connection_->root(),
          XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
              XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
    }
  }

  mirror_ = std::make_unique<WindowMirror>(c, connection_->root(), atoms_, haveResource_);
  mirror_->start();
  rootDirty_.fill(true);
  clients_.clear();
  clientSet_.clear();
  unresolvedClients_ = 0;
  clientOrder_.clear();
  initialUpdate_ = true;
  monitorsDirty_ = true;

  descriptor_ = std::make_unique<DescriptorWait>(mainLoop_, connection_->fileDescriptor(),
                                                 [this] { onReadable(); });
  pump(false);
  if (!connection_) return;
  monitors();
  displaysChanged();
  armWait();
}

void X11Mirror::disconnect() {
  if (!connection_) return;
  ++changeCount_;
  descriptor_.reset();
  mirror_.reset();
  connection_.reset();
  clients_.clear();
  clientSet_.clear();
  unresolvedClients_ = 0;
  clientOrder_.clear();
  activeWindow_ = focusWindow_ = XCB_WINDOW_NONE;
  currentDesktop_.reset();
  monitors_.clear();
  displaysChanged();
  // The server is looked for again on the reconnection schedule, not on the monitors'.
  monitorCheck_.restart();
  armTimer();
}

void X11Mirror::armWait() {
  if (descriptor_) descriptor_->arm();
}

std::chrono::steady_clock::duration X11Mirror::resyncInterval() const {
  // With RandR every change of the monitors comes as an event, so their re-check is a
  // rare backstop; without it, nothing tells of a change.
  const double seconds = connection_ && haveRandr_
                             ? std::max(resyncIntervalSeconds_, monitorBackstopSeconds)
                             : resyncIntervalSeconds_;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

void X11Mirror::armTimer() {
  // While connected, the monitors' check rides on the ticks that read the desktop
  // (synchronise); without a connection this timer is the reconnection schedule.
  timer_.startAt(monitorCheck_.advance(resyncInterval(), connection_ != nullptr),
                 [this, alive = alive_] {
                   if (*alive) onTimer();
                 });
}

void X11Mirror::onTimer() {
  if (!connection_) {
    connect();
  } else {
    std::vector<Monitor> before = monitors_;
    monitors(true);
    if (connection_ && monitors_ != before) displaysChanged();
  }
  armTimer();
}

void X11Mirror::onReadable() {
  pump(true);
  armWait();
}

bool X11Mirror::synchronise() {
  if (!connection_) return false;
  // One round trip serves every query of one piece of main-loop work (the turn says
  // which work that is).
  if (turn_.taken()) return true;
  // A timer's tick orders itself after nothing the host did: it takes the mirror as the
  // events read so far have left it (the descriptor's wait reads the rest as it comes).
  // Without a window manager the focus is known only from the round trip's reply.
  if (runningTimerWork() && haveWindowManager_) {
    pump(false);
    if (connection_ && monitorCheck_.dueForTick(resyncInterval())) onTimer();
    return connection_ != nullptr;
  }
  turn_.take();
  xcb_connection_t* c = connection_->get();
  // Every event the server sent before this reply is queued once the reply is in.
  auto focus = take(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
  if (!focus || connection_->broken()) {
    disconnect();
    return false;
  }
  if (focus->focus != focusWindow_) {
    ++changeCount_;
    focusWindow_ = focus->focus;
    if (!haveWindowManager_) changed_ = true;
  }
  pump(false);
  return connection_ != nullptr;
}

void X11Mirror::pump(bool readSocket) {
  int round = 0;
  for (; round < maxPumpRounds && connection_; ++round) {
    xcb_connection_t* c = connection_->get();
    bool any = false;
    for (;;) {
      xcb_generic_event_t* event =
          readSocket && round == 0 ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c);
      if (event == nullptr) break;
      Reply<xcb_generic_event_t> owned(event);
      handle(event);
      any = true;
    }
    if (connection_->broken()) {
      disconnect();
      return;
    }
    if (!any && round > 0) break;
    refreshRoot();
    mirror_->refresh(clientSet_);
    if (connection_->broken()) {
      disconnect();
      return;
    }
    resolveClients();
    if (changed_ || initialUpdate_) publish();
  }
  if (round == maxPumpRounds && connection_) {
    // Still busy: go on after whatever else waits on the main loop.
    asio::post(mainLoop_, [this, alive = alive_] {
      if (*alive) pump(false);
    });
  }
  if (displaysChanged_) displaysChanged();
}

void X11Mirror::handle(const xcb_generic_event_t* event) {
  std::uint8_t type = event->response_type & 0x7f;
  if (type == 0) return;  // an error about a window that went away meanwhile
  ++changeCount_;
  if (haveRandr_ && (type == randrFirstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                     type == randrFirstEvent_ + XCB_RANDR_NOTIFY)) {
    monitorsDirty_ = true;
    displaysChanged_ = true;
    return;
  }
  // A monitor set or deleted raises no RandR event, only a ConfigureNotify of the root.
  if (type == XCB_CONFIGURE_NOTIFY &&
      reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == connection_->root()) {
    monitorsDirty_ = true;
    displaysChanged_ = true;
  }
  if (type == XCB_PROPERTY_NOTIFY) {
    const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (e->window == connection_->root()) {
      markRootDirty(e->atom);
      return;
    }
  }
  if (type == XCB_DESTROY_NOTIFY) {
    // The server hands a gone client's ids to the next client that connects, so the id
    // may be listed again, for a window of another owner, before the list is read
    // again: the owner is learnt afresh from the window that holds the id then.
    const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    forgetOwner(e->window);
    if (const TopLevel* top = mirror_->topLevelOf(e->window)) forgetOwner(top->client);
  }
  if (mirror_->apply(event)) changed_ = true;
}

void X11Mirror::forgetOwner(xcb_window_t window) {
  auto found = clients_.find(window);
  if (found == clients_.end() || !found->second.resolved) return;
  found->second = ClientEntry{};
  ++unresolvedClients_;
  changed_ = true;
}

// Asked in this order and taken in it.
const std::array<X11Mirror::RootProperty, X11Mirror::rootPropertyCount> X11Mirror::rootProperties{{
    {&DesktopAtoms::activeWindow, XCB_ATOM_WINDOW, 1, &X11Mirror::takeActiveWindow},
    {&DesktopAtoms::currentDesktop, XCB_ATOM_CARDINAL, 1, &X11Mirror::takeCurrentDesktop},
    {&DesktopAtoms::supportingWmCheck, XCB_ATOM_WINDOW, 1, &X11Mirror::takeWindowManagerCheck},
    {&DesktopAtoms::clientList, XCB_ATOM_WINDOW, maxClientListEntries, &X11Mirror::takeClientList},
}};

void X11Mirror::markRootDirty(xcb_atom_t atom) {
  for (std::size_t i = 0; i < rootProperties.size(); ++i) {
    if (atoms_.*rootProperties[i].atom == atom) rootDirty_[i] = true;
  }
}

void X11Mirror::refreshRoot() {
  if (std::find(rootDirty_.begin(), rootDirty_.end(), true) == rootDirty_.end()) return;
  xcb_connection_t* c = connection_->get();
  std::array<xcb_get_property_cookie_t, rootPropertyCount> cookies{};
  for (std::size_t i = 0; i < rootProperties.size(); ++i) {
    const RootProperty& property = rootProperties[i];
    if (rootDirty_[i]) {
      cookies[i] = xcb_get_property(c, 0, connection_->root(), atoms_.*property.atom, property.type,
                                    0, property.length);
    }
  }
  for (std::size_t i = 0; i < rootProperties.size(); ++i) {
    if (!rootDirty_[i]) continue;
    rootDirty_[i] = false;
    (this->*rootProperties[i].take)(cookies[i]);
  }
  changed_ = true;
}

void X11Mirror::takeActiveWindow(xcb_get_property_cookie_t cookie) {
  activeWindow_ = cardinalProperty(connection_->get(), cookie).value_or(XCB_WINDOW_NONE);
}

void X11Mirror::takeCurrentDesktop(xcb_get_property_cookie_t cookie) {
  currentDesktop_ = cardinalProperty(connection_->get(), cookie);
}

void X11Mirror::takeWindowManagerCheck(xcb_get_property_cookie_t cookie) {
  haveWindowManager_ =
      cardinalProperty(connection_->get(), cookie).value_or(XCB_WINDOW_NONE) != XCB_WINDOW_NONE;
}

void X11Mirror::takeClientList(xcb_get_property_cookie_t cookie) {
  std::vector<std::uint32_t> windows = listProperty(connection_->get(), cookie);
  std::unordered_set<xcb_window_t> now(windows.begin(), windows.end());
  std::erase_if(clients_, [&now](const auto& entry) { return !now.contains(entry.first); });
  // The newcomers' owners and classes come from the mirror after its refresh.
  for (xcb_window_t window : windows) clients_.try_emplace(window);
  unresolvedClients_ = 0;
  for (const auto& [window, entry] : clients_) unresolvedClients_ += entry.resolved ? 0 : 1;
  clientSet_ = std::move(now);
  clientOrder_.assign(windows.begin(), windows.end());
}

void X11Mirror::resolveClients() {
  if (unresolvedClients_ == 0) return;
  // Only windows the mirror knows: a list naming windows that do not exist costs no
  // request, and those it names are tried again after each refresh.
  for (auto& [window, entry] : clients_) {
    if (entry.resolved) continue;
    const TopLevel* top = mirror_->topLevelOf(window);
    if (top == nullptr || top->client != window || !top->knows(TopLevel::Known::facts)) continue;
    entry.pid = top->facts.pid;
    entry.wmClass = top->facts.wmClass;
    entry.resolved = true;
    --unresolvedClients_;
    changed_ = true;
  }
}

pid_t X11Mirror::pidOfWindow(xcb_window_t window) {
  if (window == XCB_WINDOW_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || !connection_) return 0;
  if (auto found = clients_.find(window); found != clients_.end() && found->second.pid > 0)
    return found->second.pid;
  if (const TopLevel* top = mirror_->topLevelOf(window); top != nullptr && top->facts.pid > 0)
    return top->facts.pid;
  if (!haveResource_) return 0;
  std::vector<pid_t> pids = resourcePids(connection_->get(), {window});
  return pids.front();
}

pid_t X11Mirror::frontmostPid() {
  if (!connection_) return 0;
  if (!haveWindowManager_) return pidOfWindow(focusWindow_);
  // The window manager may go on naming a window that is gone, and X-Resource would
  // answer for whichever client now holds that id: only a window it lists as a client,
  // or that the mirror holds as managed, is active.
  if (!clientSet_.contains(activeWindow_)) {
    const TopLevel* active = mirror_->topLevelOf(activeWindow_);
    if (active == nullptr || !active->managed()) return 0;
  }
  return pidOfWindow(activeWindow_);
}

std::vector<std::string> X11Mirror::managedWindowClassesOf(pid_t pid) const {
  std::vector<std::string> classes;
  if (!connection_ || pid <= 0) return classes;
  if (haveWindowManager_) {
    for (xcb_window_t window : clientOrder_) {
      auto found = clients_.find(window);
      if (found != clients_.end() && found->second.pid == pid)
        classes.push_back(found->second.wmClass);
    }
    if (!classes.empty()) return classes;
  }
  // Without a window manager every listed window counts; with one, a window it has
  // just taken may be in the mirror before its client list names it.
  mirror_->forEachListed([&](const TopLevel& window) {
    if (window.facts.pid == pid && (window.managed() || !haveWindowManager_))
      classes.push_back(window.facts.wmClass);
  });
  std::reverse(classes.begin(), classes.end());  // bottom first: the longest there
  return classes;
}

void X11Mirror::publish() {
  changed_ = false;
  DesktopState state;
  state.initial = initialUpdate_;
  initialUpdate_ = false;
  if (haveWindowManager_) {
    for (const auto& [window, entry] : clients_) {
      if (entry.pid > 0) state.managedPids.push_back(entry.pid);
    }
  } else {
    // Without a window manager every mapped window counts as managed.
    mirror_->forEachListed([&state](const TopLevel& window) {
      if (window.facts.pid > 0) state.managedPids.push_back(window.facts.pid);
    });
  }
  std::sort(state.managedPids.begin(), state.managedPids.end());
  state.managedPids.erase(std::unique(state.managedPids.begin(), state.managedPids.end()),
                          state.managedPids.end());
  state.activePid = frontmostPid();
  state.currentDesktop = currentDesktop_;
  for (auto& callback : updateCallbacks_) callback(state);
}

const std::vector<Monitor>& X11Mirror::monitors(bool reread) {
  if (connection_ && (reread || monitorsDirty_)) {
    // A list no event said changed lends its names and EDIDs to the new reading.
    const bool known = !monitorsDirty_;
    monitorsDirty_ = false;
    std::vector<Monitor> read =
        readMonitors(connection_->get(), connection_->root(), atoms_.edid, haveMonitors_,
                     known ? monitors_ : std::vector<Monitor>{});
    if (read != monitors_) {
      monitors_ = std::move(read);
      ++changeCount_;
    }
    if (connection_->broken()) disconnect();
  }
  return monitors_;
}

void X11Mirror::displaysChanged() {
  displaysChanged_ = false;
  for (auto& callback : displayCallbacks_) callback();
}

}  // namespace tovrin::platform::x11
