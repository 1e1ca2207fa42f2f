#include "helper/platform/shared/linux/bus_question.h"

namespace tovrin::platform {

bool serviceAnswers(const BusQuestion& question, BusClock::time_point deadline,
                    const std::function<bool(sd_bus_message*)>& check) {
  sd_bus* bus = openSessionBusBy(deadline);
  if (bus == nullptr) return false;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool answered = false;
  if (sd_bus_message_new_method_call(bus, &call, question.destination, question.path,
                                     question.interface, question.method) >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0 &&
      (question.argument == nullptr ||
       sd_bus_message_append(call, question.signature, question.argument) >= 0) &&
      sd_bus_call(bus, call, microsecondsLeft(deadline), &error, &reply) >= 0) {
    answered = !check || check(reply);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_close_unref(bus);  // nothing is left to send: no flush
  return answered;
}

}  // namespace tovrin::platform
