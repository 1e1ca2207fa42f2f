#pragma once
// Counts key presses, clicks and scrolls from the X server's raw input events, on a
// connection and a thread of its own. The thread sleeps in poll() until an event or a
// request arrives; readers on other threads see only atomics, so reading a counter
// never waits and never takes a lock.
//
// Raw events are selected on the root for all master devices only while listening is
// switched on, so an idle helper wakes for nothing. A raw key press only bumps a
// counter, unless its key is a modifier in the current keyboard map (ModifierKeys, kept
// current from the map's change events): a modifier raises a flag change, not a key
// press. Which other key was pressed is never looked at. While listening, the thread
// also follows the XKB modifier state from its change events, so reading the modifiers
// costs no trip to the server.
//
// The connection is the thread's own, opened by an X11Connector: until the server
// answers, and after it went away, nothing is counted; a new connection is tried once
// per reconnection interval, and the selection that was on is made again on it.

#include "helper/platform/backends/x11/x11_connection.h"
#include "helper/platform/backends/x11/x11_connector.h"
#include "helper/platform/backends/x11/x11_modifier_keys.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tovrin::platform::x11 {

enum class InputKind { keys, left, right, other, scrolls };
inline constexpr std::size_t inputKindCount = 5;

// What a raw button press counts as: 1 left, 3 right, 4 to 7 the wheel's four
// directions, 2 and everything from 8 on other buttons. Button 0 does not exist.
std::optional<InputKind> kindOfButton(std::uint32_t button);

class RawInputCounters {
 public:
  // Nothing only for an empty display name. Connects in the background; the first
  // setListening waits for that (within a bound), so a server that answers is listened
  // to from the first request.
  static std::unique_ptr<RawInputCounters> open(const std::string& displayName,
                                                double reconnectSeconds = 5.0);
  ~RawInputCounters();
  RawInputCounters(const RawInputCounters&) = delete;
  RawInputCounters& operator=(const RawInputCounters&) = delete;

  // Selects (or deselects) the raw events and returns once the server has taken the
  // change and every event selected before it has been counted, so a reading taken
  // afterwards is final for the spell that just ended. Gives up waiting after a
  // second, should the server stop answering.
  void setListening(bool on);

  std::uint32_t count(InputKind kind) const {
    return counts_[static_cast<std::size_t>(kind)].load(std::memory_order_relaxed);
  }
  // Seconds since the last raw event of `kind` arrived; infinite when none has yet.
  double secondsSinceLast(InputKind kind) const;
  // The effective modifiers (an X modifier mask) while listening; nothing when not
  // listening, without XKB, or once the server is gone.
  std::optional<std::uint8_t> modifiers() const {
    const int value = modifiers_.load(std::memory_order_relaxed);
    if (value < 0) return std::nullopt;
    return static_cast<std::uint8_t>(value);
  }

 private:
  RawInputCounters(const std::string& displayName, std::int64_t reconnectNs, int wakeFd);
  void run();
  // Takes up the outcome of a finished attempt, if any.
  void takeUp();
  // Takes up a new connection; keeps none without XInput 2.
  void setUp(std::unique_ptr<Connection> connection);
  void lose();
  void apply(bool listen);
  void select(bool listen);
  void count(const xcb_generic_event_t* event);
  void drainQueued();

  const std::int64_t reconnectNs_;
  const int wakeFd_;  // eventfd: a request or the stop is waiting

  std::array<std::atomic<std::uint32_t>, inputKindCount> counts_{};
  // CLOCK_MONOTONIC nanoseconds of the last event of each kind; 0 for none yet.
  std::array<std::atomic<std::int64_t>, inputKindCount> lastNs_{};
  std::atomic<int> modifiers_{-1};  // -1: not known

  // Requests from other threads, taken up by the counting thread.
  std::mutex mutex_;
  std::condition_variable applied_;
  bool wantListening_ = false;
  std::uint64_t requested_ = 0;
  std::uint64_t done_ = 0;
  bool stop_ = false;

  // Owned by the counting thread (and by open, before it starts).
  X11Connector connector_;
  std::int64_t nextAttemptNs_ = 0;
  bool firstAttempt_ = true;
  std::unique_ptr<Connection> connection_;
  std::uint8_t inputOpcode_ = 0;
  std::uint8_t keyboardFirstEvent_ = 0;  // 0 without XKB
  ModifierKeys modifierKeys_;
  bool listening_ = false;  // asked for; selected whenever there is a connection
  // State events older than the last modifier request say less than its answer.
  unsigned int modifierSequence_ = 0;

  std::thread thread_;
};

}  // namespace tovrin::platform::x11
