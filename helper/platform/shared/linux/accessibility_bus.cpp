#include "helper/platform/shared/linux/accessibility_bus.h"

#include "helper/platform/shared/linux/session_bus.h"

namespace tovrin::platform {

bool accessibilityBusAnswers() {
  // Connecting and the call share one deadline: a bus that never answers makes the
  // answer "no accessibility" within it, however many ask at once.
  const BusClock::time_point deadline = BusClock::now() + busDeadline;
  sd_bus* bus = openSessionBusBy(deadline);
  if (bus == nullptr) return false;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool answered = false;
  if (sd_bus_message_new_method_call(bus, &call, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                     "GetAddress") >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0 &&
      sd_bus_call(bus, call, microsecondsLeft(deadline), &error, &reply) >= 0) {
    const char* address = nullptr;
    answered =
        sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr && address[0] != '\0';
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_close_unref(bus);  // nothing is left to send: no flush
  return answered;
}

}  // namespace tovrin::platform
