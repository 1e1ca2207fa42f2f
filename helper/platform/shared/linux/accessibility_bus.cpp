#include "helper/platform/shared/linux/accessibility_bus.h"

#include "helper/platform/shared/linux/bus_question.h"

namespace tovrin::platform {

bool accessibilityBusAnswers() {
  // A bus that never answers makes the answer "no accessibility" within the deadline,
  // however many ask at once.
  const BusQuestion question{"org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"};
  return serviceAnswers(question, BusClock::now() + busDeadline, [](sd_bus_message* reply) {
    const char* address = nullptr;
    return sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr &&
           address[0] != '\0';
  });
}

}  // namespace tovrin::platform
