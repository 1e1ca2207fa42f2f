#pragma once
// A private D-Bus session bus for one test: a dbus-daemon of its own, listening in the
// scratch home's runtime folder, its address put in DBUS_SESSION_BUS_ADDRESS.

#include "tests/icon/support/scratch_home.h"
#include "tests/support/bus_daemon.h"

#include <string>

namespace tovrin::testing {

class SessionBus {
 public:
  explicit SessionBus(ScratchHome& home);

  const std::string& address() const { return daemon_.address(); }
  BusDaemon& daemon() { return daemon_; }

 private:
  BusDaemon daemon_;
};

}  // namespace tovrin::testing
