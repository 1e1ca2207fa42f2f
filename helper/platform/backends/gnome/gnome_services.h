#pragma once
// The platform interfaces on a GNOME Shell desktop, answered from the Shell client.
//
// Windows: the mirror's windows on screen, front to back. Displays: DisplayConfig's,
// the primary one main. Window server: a display's space is fullscreen while a
// fullscreen window of the active workspace covers it with no ordinary window in
// front; the Dock is the largest strip the panels reserve; the screen is watched while
// the capture sample says so.
// Applications: named by the rule every Linux desktop shares (ApplicationIdentities)
// from the Shell's application ids (those of desktop entries) and the classes of their
// windows, front to back; the frontmost one owns the focused window. Input: the
// extension's counts and password state, the idle time from Mutter's IdleMonitor.

#include "helper/platform/applications.h"
#include "helper/platform/backends/gnome/shell_client.h"
#include "helper/platform/display_source.h"
#include "helper/platform/input_source.h"
#include "helper/platform/permissions.h"
#include "helper/platform/process_activity.h"
#include "helper/platform/shared/linux/application_events.h"
#include "helper/platform/shared/linux/mirror_applications.h"
#include "helper/platform/window_server.h"
#include "helper/platform/window_source.h"
#include "helper/platform/workspace_events.h"

#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace asio {
class io_context;
}

namespace tovrin::platform::gnome {

// The screen counts as captured while `captured` says so; it reads what its sources last
// heard, without a call.
std::unique_ptr<WindowServerLoader> makeGnomeWindowServer(ShellClient& client,
                                                          std::function<bool()> captured);

// What the Shell says of the windows of `pid`, top of the stack first.
std::vector<WindowNaming> shellWindowNamings(ShellClient& client, pid_t pid);

class GnomeApplications final : public MirrorApplications<ShellClient> {
 public:
  GnomeApplications(ShellClient& client, DesktopEntries entries)
      : MirrorApplications(client, std::move(entries), shellWindowNamings,
                           [](ShellClient& mirror) { return mirror.state().focusedPid(); }) {}
};

// Launches when a process first owns an ordinary window, activations when the focus
// moves to another process's window (or back after a lasting spell without focus),
// terminations when a process seen before exits, space changes when the active
// workspace changes (see ApplicationEvents).
class GnomeWorkspaceEvents final : public WorkspaceEvents {
 public:
  GnomeWorkspaceEvents(asio::io_context& mainLoop, Applications& apps);
  void addObserver(WorkspaceEventKind kind, WorkspaceHandler handler) override {
    events_.addObserver(kind, std::move(handler));
  }
  void update(const ShellState& state, bool initial);

  // The Shell passes through "no focus" between two windows; a spell shorter than this
  // is that passage, a longer one a real absence.
  static constexpr double lastingUnfocusedSeconds = 0.5;

 private:
  ApplicationEvents events_;
};

// Called from the input queue only. Counts come from the client's latest readings; the
// idle time is asked of IdleMonitor on a connection of its own at most twice a second
// and aged in between.
class GnomeInputSource final : public InputSource {
 public:
  explicit GnomeInputSource(ShellClient& client) : client_(client) {}
  ~GnomeInputSource() override;
  std::uint64_t flagsState() override;
  std::uint32_t counterForEventType(std::uint32_t type) override;
  // While a password or PIN is typed, or was at some moment since the sample before.
  bool isSecureEventInputEnabled() override { return reading_.secureInput; }
  std::optional<Point> pointerLocation() override;
  double secondsSinceLastEventType(std::uint32_t type) override;

 private:
  double idleSeconds();
  void askIdle(double now);
  void takeIdle(sd_bus_message* reply, double askedAt);
  void closeIdleBus();
  static int onIdle(sd_bus_message* reply, void* self, sd_bus_error* error);

  ShellClient& client_;
  InputTotals reading_;  // taken when flagsState starts a sample
  sd_bus* idleBus_ = nullptr;
  std::optional<double> idle_;  // Mutter's idle time when it was asked at idleAt_
  double idleAt_ = 0;
  double idleAskedAt_ = 0;    // when it was last asked
  bool idlePending_ = false;  // a question asked at idlePendingAt_ awaits its answer
  double idlePendingAt_ = 0;
  std::optional<double> idleOpenFailedAt_;  // when the bus last failed to open
};

// Counting runs while any activity is held: the extension is asked from the main loop.
class GnomeInputActivity final : public ProcessActivity {
 public:
  GnomeInputActivity(asio::io_context& mainLoop, ShellClient& client)
      : mainLoop_(mainLoop), client_(client) {}
  ActivityToken begin(std::uint64_t options, std::string_view reason) override;
  void end(ActivityToken token) override;

 private:
  void post(bool on);
  asio::io_context& mainLoop_;
  ShellClient& client_;
  std::mutex mutex_;
  ActivityToken next_ = 0;
  std::set<ActivityToken> live_;
};

// Listening while the extension answers the helper (it counts whenever asked), posting
// while Mutter offers RemoteDesktop, accessibility while the accessibility bus answers.
// Each query asks on a connection of its own, so any thread may ask.
class GnomePermissions final : public Permissions {
 public:
  explicit GnomePermissions(ShellClient& client) : client_(client) {}
  bool preflightListenEventAccess() override { return client_.available(); }
  bool preflightPostEventAccess() override;
  bool isProcessTrusted() override;

 private:
  ShellClient& client_;
};

}  // namespace tovrin::platform::gnome
