#include "helper/protocol/wiring.h"

namespace tovrin {

Instances& wireInstances(const HelperSettings& settings, LineSink& output,
                         platform::Backend& backend) {
  // Never freed: nothing is torn down before exit.
  return *new Instances{
      .settings = settings,
      .output = output,
      .dispatch = *backend.dispatch,
      .clock = platform::systemClock(),
  };
}

}  // namespace tovrin
