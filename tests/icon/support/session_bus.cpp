#include "tests/icon/support/session_bus.h"

namespace tovrin::testing {

SessionBus::SessionBus(ScratchHome& home) : daemon_(home.runtimeFolder()) {
  home.setEnvironment("DBUS_SESSION_BUS_ADDRESS", daemon_.address());
}

}  // namespace tovrin::testing
