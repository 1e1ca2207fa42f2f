#include "helper/platform/x11/x11_input_backend.h"

#include "helper/platform/x11/responsible_process.h"
#include "helper/platform/x11/x11_input_activity.h"
#include "helper/platform/x11/x11_input_counters.h"
#include "helper/platform/x11/x11_input_source.h"
#include "helper/platform/x11/x11_permissions.h"

namespace tovrin::platform::x11 {

bool fillX11InputServices(Backend& backend, const std::string& displayName) {
  // Without XInput 2 nothing is counted, but modifiers, pointer and idle time still are.
  std::shared_ptr<RawInputCounters> counters = RawInputCounters::open(displayName);
  std::unique_ptr<X11InputSource> input = X11InputSource::open(displayName, counters);
  if (!input) return false;
  backend.input = std::move(input);
  backend.activity = std::make_unique<X11InputActivity>(std::move(counters));
  backend.permissions = std::make_unique<X11Permissions>(displayName);
  backend.processInfo = std::make_unique<DesktopProcessInfo>();
  return true;
}

}  // namespace tovrin::platform::x11
