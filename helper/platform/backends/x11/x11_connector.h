#pragma once
// Opens connections to the X server on a thread of its own. xcb_connect waits as long
// as the server takes: a stopped server accepts and never answers, and a display on an
// unreachable host waits out the network's patience. Here only the connecting thread
// waits; the owner starts an attempt, goes on, and collects the outcome once it is in.
//
// One attempt runs at a time. An attempt still running when its connector goes away is
// left to finish on its own, and its connection is closed then.

#include "helper/platform/backends/x11/x11_connection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovrin::platform::x11 {

class X11Connector {
 public:
  explicit X11Connector(std::string displayName);
  ~X11Connector();
  X11Connector(const X11Connector&) = delete;
  X11Connector& operator=(const X11Connector&) = delete;

  // Starts an attempt, unless one is under way or its outcome is not collected yet.
  void begin();
  // True while an attempt runs or waits to be collected.
  bool busy() const;
  // Waits up to `timeoutMs` for the attempt to finish; true once it has.
  bool waitFinished(int timeoutMs);
  // The outcome of a finished attempt, once: the connection, or null when the server did
  // not answer. Nothing while no attempt has finished.
  std::optional<std::unique_ptr<Connection>> collect();
  // Readable from when an attempt finishes until its outcome is collected.
  int readyDescriptor() const;
  // Runs `done` on the connecting thread when the running attempt finishes (at once
  // when none runs), for an attempt its owner gave up on.
  void whenFinished(std::function<void()> done);

 private:
  struct Attempt;
  std::string displayName_;
  std::shared_ptr<Attempt> attempt_;
};

}  // namespace tovrin::platform::x11
