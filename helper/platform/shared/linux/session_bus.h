#pragma once
// The session bus with a deadline: a bus that takes the connection and never answers
// would otherwise hold a caller for sd-bus's own 90-second authentication limit.

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace tovrin::platform {

using BusClock = std::chrono::steady_clock;

// How long one query or post of the helper may wait for the bus in all.
inline constexpr std::chrono::milliseconds busDeadline{1000};

// A new connection to the session bus that is ready (authenticated) by `deadline`, or
// nothing. Close it with sd_bus_close_unref: a flush would wait without a limit.
sd_bus* openSessionBusBy(BusClock::time_point deadline);

// A new peer-to-peer connection (no bus daemon between) to the D-Bus server at
// `address`, authenticated by `deadline`, or nothing. Close it as above.
sd_bus* openPeerBusBy(const std::string& address, BusClock::time_point deadline);

// Whether the bus becomes ready by `deadline`, serving its traffic until then.
bool readyBy(sd_bus* bus, BusClock::time_point deadline);

// What is left until `deadline` in microseconds; at least 1, since 0 means no limit
// to sd-bus.
std::uint64_t microsecondsLeft(BusClock::time_point deadline);

}  // namespace tovrin::platform
