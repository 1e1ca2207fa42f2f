#include "helper/platform/backends/x11/x11_input_backend.h"

#include "helper/platform/backends/x11/responsible_process.h"
#include "helper/platform/backends/x11/x11_input_activity.h"
#include "helper/platform/backends/x11/x11_input_counters.h"
#include "helper/platform/backends/x11/x11_input_source.h"
#include "helper/platform/backends/x11/x11_permissions.h"

namespace tovrin::platform::x11 {

void fillX11InputServices(Backend& backend, const std::string& displayName,
                          double reconnectSeconds) {
  // Without XInput 2 nothing is counted, but modifiers, pointer and idle time still are.
  std::shared_ptr<RawInputCounters> counters =
      RawInputCounters::open(displayName, reconnectSeconds);
  std::unique_ptr<X11InputSource> input =
      X11InputSource::open(displayName, counters, reconnectSeconds);
  if (!input) return;
  backend.input = std::move(input);
  backend.activity = std::make_unique<X11InputActivity>(std::move(counters));
  backend.permissions = std::make_unique<X11Permissions>(displayName);
  backend.processInfo = std::make_unique<DesktopProcessInfo>();
}

}  // namespace tovrin::platform::x11
