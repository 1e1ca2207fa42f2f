#pragma once
// The helper's side of the Tovrin Shell extension, on the main loop: a session-bus
// connection, on which the extension is found and says where its private socket is, and
// a peer-to-peer connection to that socket, which carries everything the extension tells
// the helper, so that no monitor of the session bus sees it; both descriptors are waited
// on in the main loop. Kept here: the mirror of the Shell's windows, kept current by the
// extension's signals, the displays from DisplayConfig, and the input readings the
// extension sends while it counts. An extension before version 4 (one the Shell loaded
// before an update, until the next login) has no private socket and is spoken to on the
// session bus, as it speaks.
//
// A snapshot costs one ping of the extension's connection, answered by the Shell's
// bus thread without waiting for its main loop: the extension says "Pending" the moment
// it sees a change and "Changed" once it has gathered it, so once the answer is read
// every change seen before it has either arrived or is announced; only then is the
// extension's own Ping, which goes through the Shell's main loop and sends what it has
// gathered before answering, needed as well (it is all an extension of the first
// version offers). Every
// call waits at most callTimeoutMicroseconds. When the extension leaves the bus (the
// Shell restarted, the extension was disabled) or stops answering, the mirror is
// dropped and every query answers as without a desktop until it is back; a new owner
// of the extension's name is subscribed to at once, and a silent one tried again once
// per resynchronisation interval.
//
// Everything runs on the main thread, except where a member says otherwise.

#include "helper/platform/backends/gnome/display_config.h"
#include "helper/platform/backends/gnome/shell_state.h"
#include "helper/platform/shared/asio/barrier_turn.h"
#include "helper/platform/shared/asio/descriptor_wait.h"
#include "helper/platform/shared/asio/loop_timer.h"
#include "helper/platform/shared/linux/mirror_display_source.h"

#include <systemd/sd-bus.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::platform::gnome {

inline constexpr const char* extensionBusName = "com.tovrin.desktop.Shell";
inline constexpr const char* extensionObjectPath = "/com/tovrin/desktop/Shell";
inline constexpr const char* extensionInterface = "com.tovrin.desktop.Shell";
inline constexpr std::uint64_t callTimeoutMicroseconds = 1'000'000;

// What the extension counted, as totals that only grow across restarts of the Shell,
// the modifier mask, the pointer, and when the last event of each kind came
// (CLOCK_MONOTONIC microseconds; 0: never).
struct InputTotals {
  std::uint32_t keys = 0, left = 0, right = 0, other = 0, scroll = 0;
  std::uint32_t modifiers = 0;
  double x = 0, y = 0;
  bool havePointer = false;
  std::int64_t keyAt = 0, leftAt = 0, rightAt = 0, otherAt = 0, scrollAt = 0;
  // A password or PIN was being typed at some moment since the reading before.
  bool secureInput = false;
};

class GnomeMirror {
 public:
  GnomeMirror(asio::io_context& mainLoop, double resyncIntervalSeconds);
  ~GnomeMirror();
  GnomeMirror(const GnomeMirror&) = delete;
  GnomeMirror& operator=(const GnomeMirror&) = delete;

  // Connects to the session bus and subscribes; true when the extension answered.
  bool start();

  // Makes the mirror current (one Ping per piece of main-loop work); false while the
  // extension is not there.
  bool synchronise();
  bool subscribed() const { return subscribed_; }
  // Why the last subscription failed: empty, or the bus's error name.
  const std::string& refusal() const { return refusal_; }

  const ShellState& state() const { return state_; }
  // Moves with every change of the mirror or the displays: while it stays the same, both
  // are as they were.
  std::uint64_t changeCount() const { return changeCount_; }
  // The displays; empty while the extension is not there. Read again after DisplayConfig
  // or the extension said the monitors changed.
  const std::vector<GnomeDisplay>& displays();
  const std::vector<GnomeDisplay>& displaysFor(DisplayQuery) { return displays(); }

  void onDisplaysChanged(std::function<void()> callback);
  // After every change of the mirror; `initial` for the first state of a subscription.
  void onUpdate(std::function<void(const ShellState&, bool initial)> callback);

  // Asks the extension to count input for the helper, or to stop.
  void setCounting(bool on);
  // Any thread: whether the extension answers the helper, and the latest readings.
  bool available() const { return available_.load(); }
  // The latest readings; each call starts the next spell that secureInput speaks of.
  InputTotals input();
  // Any thread: whether a screen-cast or remote-desktop session runs, as the extension
  // last said (false while it is not there).
  bool screenCastRunning() const { return screenCast_.load(); }

 private:
  bool connect();
  void disconnect();
  bool subscribe();
  bool openDataConnection();
  void closeDataConnection();
  bool peerToPeer() const { return bus_ != nullptr && bus_ == peer_; }
  const char* destination() const { return peerToPeer() ? nullptr : extensionBusName; }
  void lose();
  void armWait();
  void armRetry();
  void pump();
  void afterPump();
  void displaysChanged();
  bool countingCall(bool on);
  void takeInput(sd_bus_message* message, bool origin);

  static int onChanged(sd_bus_message* message, void* self, sd_bus_error* error);
  static int onPending(sd_bus_message* message, void* self, sd_bus_error* error);
  bool fromSubscription(sd_bus_message* message) const;
  bool fromExtension(sd_bus_message* message) const;
  static int onInput(sd_bus_message* message, void* self, sd_bus_error* error);
  static int onFlags(sd_bus_message* message, void* self, sd_bus_error* error);
  void takeFlags(sd_bus_message* message);
  void setSecureInput(bool on);
  static int onOwnerChanged(sd_bus_message* message, void* self, sd_bus_error* error);
  static int onMonitorsChanged(sd_bus_message* message, void* self, sd_bus_error* error);

  asio::io_context& mainLoop_;
  double resyncIntervalSeconds_;
  LoopTimer retry_;
  bool retryArmed_ = false;

  sd_bus* session_ = nullptr;
  std::vector<sd_bus_slot*> slots_;  // on the session bus
  std::unique_ptr<DescriptorWait> descriptor_;
  sd_bus* peer_ = nullptr;  // the private connection to the extension
  std::unique_ptr<DescriptorWait> peerDescriptor_;
  sd_bus* bus_ = nullptr;  // where the extension's interface is spoken: peer_ or session_
  std::vector<sd_bus_slot*> dataSlots_;  // the extension's signals, on bus_
  bool pumping_ = false;
  BarrierTurn turn_{mainLoop_};  // the barrier this piece of work took

  bool subscribed_ = false;
  std::atomic<bool> available_{false};
  std::string owner_;  // the extension's unique name on the session bus while subscribed
  std::uint64_t stateCookie_ = 0;  // serial of the answer that carried the state
  bool peerPingBarrier_ = false;   // the extension announces changes with "Pending"
  bool changePending_ = false;     // a "Pending" not yet followed by its "Changed"
  std::string refusal_;
  ShellState state_;
  bool updated_ = false;
  std::uint64_t changeCount_ = 0;
  bool initialUpdate_ = false;

  std::vector<GnomeDisplay> displays_;
  bool displaysDirty_ = true;
  bool displaysChanged_ = false;
  std::vector<ShellMonitor> lastMonitors_;

  bool countingWanted_ = false;
  mutable std::mutex inputMutex_;
  InputTotals input_;
  // Totals from Shells before this one, and the new Shell's counts when subscribed.
  InputTotals base_, origin_;
  bool secureInput_ = false;      // under inputMutex_, as the extension last said
  bool secureInputSeen_ = false;  // under inputMutex_: on at some moment since input()
  std::atomic<bool> screenCast_{false};

  std::vector<std::function<void()>> displayCallbacks_;
  std::vector<std::function<void(const ShellState&, bool)>> updateCallbacks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The private socket's address for the file name the extension gave: in the folder
// "tovrin-shell" of this user's XDG_RUNTIME_DIR, and nowhere else whatever the name
// says; nothing for a name that is not a plain file name or without a runtime folder.
std::optional<std::string> privateSocketAddress(const char* name);

// Reads a state or a change (the Subscribe answer's struct, or the Changed signal's
// arguments); nothing when the message does not hold one.
std::optional<ShellChange> readShellChange(sd_bus_message* message, bool wrapped);

}  // namespace tovrin::platform::gnome
