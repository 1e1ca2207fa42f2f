#pragma once
// A private D-Bus session bus for one test: a dbus-daemon of its own, listening in the
// scratch home's runtime folder, its address put in DBUS_SESSION_BUS_ADDRESS.

#include "tests/icon/support/scratch_home.h"

#include <sys/types.h>
#include <string>

namespace tovrin::testing {

class SessionBus {
 public:
  explicit SessionBus(ScratchHome& home);
  ~SessionBus();  // stops the daemon it started
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  pid_t daemon_ = -1;
  std::string address_;
};

}  // namespace tovrin::testing
