#pragma once
// The process-wide instances, created once by the wiring and handed to `execute` and
// the start-up sequence. Each subsystem adds its instance here.

#include "helper/platform/clock.h"
#include "helper/platform/queues.h"
#include "helper/protocol/line_writer.h"
#include "helper/protocol/settings.h"

namespace tovrin {

struct Instances {
  const HelperSettings& settings;
  LineSink& output;
  platform::Dispatch& dispatch;
  const platform::Clock& clock;
};

}  // namespace tovrin
