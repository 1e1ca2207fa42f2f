#pragma once
// The input state of an X11 desktop: counters from the raw-event thread, modifiers from
// the XKB state, the pointer from QueryPointer and the idle time from MIT-SCREEN-SAVER.
// X11 has no secure-entry signal, so secure entry is always off.
//
// A sample of the input poller should cost no trip to the server: while counting, the
// modifiers come from the raw-event thread, and the server's idle time is asked only
// now and then, its answer aged in between (see secondsSinceAnyInput).
// The queries share one connection of their own; they come from one thread at a time.
// Until the server answers, and after it went away, they answer as without a desktop;
// a new connection is tried once per reconnection interval, opened on the connector's
// thread and taken up by the first query after it is in.

#include "helper/platform/backends/x11/x11_connection.h"
#include "helper/platform/backends/x11/x11_connector.h"
#include "helper/platform/backends/x11/x11_input_counters.h"
#include "helper/platform/input_source.h"

#include <memory>
#include <optional>
#include <string>

namespace tovrin::platform::x11 {

// The platform's modifier flags for an XKB modifier mask: Mod1 (Alt) is Option, Mod4
// (Super) is Command, Lock is caps lock.
std::uint64_t eventFlagsOfModifiers(std::uint32_t xkbModifiers);

class X11InputSource final : public InputSource {
 public:
  // Nothing only for an empty display name.
  static std::unique_ptr<X11InputSource> open(const std::string& displayName,
                                              std::shared_ptr<RawInputCounters> counters,
                                              double reconnectSeconds = 5.0);

  std::uint64_t flagsState() override;
  std::uint32_t counterForEventType(std::uint32_t type) override;
  bool isSecureEventInputEnabled() override { return false; }
  std::optional<Point> pointerLocation() override;
  double secondsSinceLastEventType(std::uint32_t type) override;

 private:
  X11InputSource(const std::string& displayName, std::shared_ptr<RawInputCounters> counters,
                 std::int64_t reconnectNs);
  // The connection, after taking up a new one or dropping a lost one; null for none.
  Connection* live();
  void setUp(std::unique_ptr<Connection> connection);
  double secondsSinceAnyInput();
  double secondsSinceAnyCounted() const;

  X11Connector connector_;
  const std::int64_t reconnectNs_;
  std::int64_t nextAttemptNs_ = 0;
  std::unique_ptr<Connection> connection_;
  std::shared_ptr<RawInputCounters> counters_;  // null without XInput 2
  bool haveKeyboardExtension_ = false;
  bool haveScreenSaver_ = false;
  // Kept when the server stops answering, so a lost server reads as nothing changing.
  std::uint64_t lastFlags_ = 0;
  // The server's last idle time and when it was asked (CLOCK_MONOTONIC ns), and the
  // request for the next one, whose answer is read a sample later.
  struct IdleAnswer {
    double seconds;
    std::int64_t askedNs;
  };
  std::optional<IdleAnswer> idle_;
  std::optional<unsigned int> pendingIdle_;
  std::int64_t pendingIdleAskedNs_ = 0;
};

}  // namespace tovrin::platform::x11
