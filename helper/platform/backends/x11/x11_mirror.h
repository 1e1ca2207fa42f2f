#pragma once
// The helper's connection to the X desktop, on the main loop: the window mirror, the
// root's state (active window, current desktop, the window manager's client list), the
// monitors, and the connection's life. The connection's descriptor is waited on in the
// main loop and its events are drained without blocking; nothing polls. Replies are
// waited for within a bound (awaitReply), past which the server counts as lost. A lost server
// turns every query into its failure answer, and a new connection is tried once per
// resynchronisation interval, on a thread of its own (X11Connector) so that a server
// that does not answer holds up nothing; the same timer re-reads the monitor list, since adding
// or removing a virtual monitor raises no RandR event.
//
// Everything here runs on the main thread.

#include "helper/platform/backends/x11/x11_atoms.h"
#include "helper/platform/backends/x11/x11_connection.h"
#include "helper/platform/backends/x11/x11_connector.h"
#include "helper/platform/backends/x11/x11_monitors.h"
#include "helper/platform/backends/x11/x11_window_mirror.h"
#include "helper/platform/shared/asio/barrier_turn.h"
#include "helper/platform/shared/asio/descriptor_wait.h"
#include "helper/platform/shared/asio/loop_timer.h"
#include "helper/platform/shared/linux/mirror_display_source.h"
#include "helper/platform/shared/linux/tick_ridden_check.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tovrin::platform::x11 {

// What the desktop looks like after an update, for the workspace events.
struct DesktopState {
  std::vector<pid_t> managedPids;  // owners of the windows the window manager manages
  pid_t activePid = 0;             // 0: no active window
  std::optional<std::uint32_t> currentDesktop;
  bool initial = false;  // the first update of a connection: nothing before it to compare
};

class X11Mirror {
 public:
  X11Mirror(asio::io_context& mainLoop, std::string displayName, double resyncIntervalSeconds);
  // The timer's cancel, the one call that could throw, reports no error in asio.
  ~X11Mirror();  // NOLINT(bugprone-exception-escape)
  X11Mirror(const X11Mirror&) = delete;
  X11Mirror& operator=(const X11Mirror&) = delete;

  // Connects (or starts trying to) once the observers are in place.
  void start();

  // Brings everything up to date with what the server did before this call (one round
  // trip, plus the requests the changes need). False without a connection.
  bool synchronise();
  bool connected() const { return connection_ != nullptr; }
  // Moves with every event read, every change of the monitor list and every connection
  // made or lost: while it stays the same, the mirror and the monitors are as they were.
  std::uint64_t changeCount() const { return changeCount_; }

  // Valid while connected.
  const WindowMirror& mirror() const { return *mirror_; }
  std::optional<std::uint32_t> currentDesktop() const { return currentDesktop_; }
  // Owner of the active window (the focused one without a window manager); 0 for none.
  pid_t frontmostPid();
  // The WM_CLASS classes of the process's managed windows (empty texts for windows
  // without one), oldest first: in the window manager's client list, which is in
  // mapping order; else (without one, or before it lists them) the listed windows,
  // bottom of the stack first. Empty when it owns none.
  std::vector<std::string> managedWindowClassesOf(pid_t pid) const;

  // The monitors; `reread` asks the server now, else RandR events and the periodic
  // check decide when. Empty without a connection.
  const std::vector<Monitor>& monitors(bool reread = false);
  // The monitors as a display query takes them: a count, where a reply's reading
  // starts, and the main display are asked afresh (a monitor replaced without a RandR
  // event would otherwise leave the main display's id one reading behind), the rest
  // follow that reading. A timer's tick keeps to the list RandR events and the periodic
  // check keep.
  const std::vector<Monitor>& displaysFor(DisplayQuery query);

  // Called after a RandR change, a changed monitor list, a lost or a new connection.
  void onDisplaysChanged(std::function<void()> callback);
  // Called after each update of the desktop state.
  void onUpdate(std::function<void(const DesktopState&)> callback);

 private:
  struct ClientEntry {
    pid_t pid = 0;
    std::string wmClass;
    bool resolved = false;  // taken from the mirror once it knows the window
  };

  void connect();
  void awaitConnection();
  void takeConnection();
  void setUp(std::unique_ptr<Connection> connection);
  void disconnect();
  void armWait();
  void armTimer();
  std::chrono::steady_clock::duration resyncInterval() const;
  void onReadable();
  void onTimer();
  // Applies queued events and asks what they left open, until nothing is queued.
  void pump(bool readSocket);
  void handle(const xcb_generic_event_t* event);
  // A root property the desktop follows: how it is asked for and what its reply sets.
  struct RootProperty {
    xcb_atom_t DesktopAtoms::*atom;
    xcb_atom_t type;
    std::uint32_t length;
    void (X11Mirror::*take)(xcb_get_property_cookie_t cookie);
  };
  static constexpr std::size_t rootPropertyCount = 4;
  static const std::array<RootProperty, rootPropertyCount> rootProperties;
  void markRootDirty(xcb_atom_t atom);
  void refreshRoot();
  void takeActiveWindow(xcb_get_property_cookie_t cookie);
  void takeCurrentDesktop(xcb_get_property_cookie_t cookie);
  void takeWindowManagerCheck(xcb_get_property_cookie_t cookie);
  void takeClientList(xcb_get_property_cookie_t cookie);
  void resolveClients();
  // The client entry of a destroyed window goes back to unresolved.
  void forgetOwner(xcb_window_t window);
  pid_t pidOfWindow(xcb_window_t window);
  void publish();
  void displaysChanged();

  asio::io_context& mainLoop_;
  std::string displayName_;
  double resyncIntervalSeconds_;
  LoopTimer timer_;
  TickRiddenCheck monitorCheck_;
  std::uint64_t changeCount_ = 0;

  X11Connector connector_;
  std::unique_ptr<DescriptorWait> connectorReady_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<DescriptorWait> descriptor_;
  std::unique_ptr<WindowMirror> mirror_;
  DesktopAtoms atoms_{};
  bool haveResource_ = false;
  bool haveMonitors_ = false;
  std::uint8_t randrFirstEvent_ = 0;
  bool haveRandr_ = false;

  std::array<bool, rootPropertyCount> rootDirty_{};  // by rootProperties' order
  xcb_window_t activeWindow_ = XCB_WINDOW_NONE;
  xcb_window_t focusWindow_ = XCB_WINDOW_NONE;
  bool haveWindowManager_ = false;
  std::optional<std::uint32_t> currentDesktop_;
  std::unordered_map<xcb_window_t, ClientEntry> clients_;  // _NET_CLIENT_LIST
  std::unordered_set<xcb_window_t> clientSet_;
  std::size_t unresolvedClients_ = 0;
  std::vector<xcb_window_t> clientOrder_;  // _NET_CLIENT_LIST as listed: mapping order
  bool initialUpdate_ = true;
  BarrierTurn turn_{mainLoop_};  // the barrier this piece of work took
  bool changed_ = false;         // something an update observer may care about

  std::vector<Monitor> monitors_;
  bool monitorsDirty_ = true;
  bool displaysChanged_ = false;

  std::vector<std::function<void()>> displayCallbacks_;
  std::vector<std::function<void(const DesktopState&)>> updateCallbacks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovrin::platform::x11
