#pragma once
// The one place where the process-wide instances are created and joined together.

#include "helper/app/instances.h"
#include "helper/platform/backend.h"

namespace tovrin {

// Creates every instance on `backend`; they live until the process ends.
Instances& wireInstances(const HelperSettings& settings, LineSink& output,
                         platform::Backend& backend);

}  // namespace tovrin
