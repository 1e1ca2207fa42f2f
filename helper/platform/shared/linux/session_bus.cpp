#include "helper/platform/shared/linux/session_bus.h"

namespace tovrin::platform {

std::uint64_t microsecondsLeft(BusClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - BusClock::now());
  return left.count() > 0 ? static_cast<std::uint64_t>(left.count()) : 1;
}

bool readyBy(sd_bus* bus, BusClock::time_point deadline) {
  while (sd_bus_is_ready(bus) <= 0) {
    int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return false;
    if (processed > 0) continue;
    if (BusClock::now() >= deadline || sd_bus_wait(bus, microsecondsLeft(deadline)) < 0) {
      return false;
    }
  }
  return true;
}

sd_bus* openSessionBusBy(BusClock::time_point deadline) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  if (!readyBy(bus, deadline)) {
    sd_bus_close_unref(bus);
    return nullptr;
  }
  return bus;
}

sd_bus* openPeerBusBy(const std::string& address, BusClock::time_point deadline) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_start(bus) < 0 ||
      !readyBy(bus, deadline)) {
    sd_bus_close_unref(bus);
    return nullptr;
  }
  return bus;
}

}  // namespace tovrin::platform
