#pragma once
// One question to a service on the session bus, on a connection of its own, for the
// queries that only report (permissions): the service is not started by it, and
// connecting and the call share one deadline, so any thread may ask and none waits past
// it however the bus behaves.

#include "helper/platform/shared/linux/session_bus.h"

#include <functional>

namespace tovrin::platform {

struct BusQuestion {
  const char* destination;
  const char* path;
  const char* interface;
  const char* method;
  const char* signature = nullptr;  // of `argument`, when there is one
  const char* argument = nullptr;
};

// True when the service answers by `deadline`, and `check` (if any) likes the reply.
bool serviceAnswers(const BusQuestion& question, BusClock::time_point deadline,
                    const std::function<bool(sd_bus_message*)>& check = {});

}  // namespace tovrin::platform
