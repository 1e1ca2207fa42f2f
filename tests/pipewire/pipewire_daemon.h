#pragma once
// A PipeWire daemon of the test's own: the small configuration in this folder, its
// socket in a runtime folder of its own, so it meets no other PipeWire.

#include <sys/types.h>
#include <string>

namespace tovrin::testing {

class PipeWireDaemon {
 public:
  // Throws when the daemon's socket does not appear within 10 s. With a folder, the
  // daemon listens there (where another one ran before, say) and leaves it in place.
  PipeWireDaemon();
  explicit PipeWireDaemon(const std::string& folder);
  ~PipeWireDaemon();  // ends the daemon and removes a folder it made
  PipeWireDaemon(const PipeWireDaemon&) = delete;
  PipeWireDaemon& operator=(const PipeWireDaemon&) = delete;

  // XDG_RUNTIME_DIR for the clients of this daemon.
  const std::string& runtimeFolder() const { return folder_; }
  void kill();  // ends it now (SIGKILL), as a crash would

 private:
  void start();

  std::string folder_;
  bool ownFolder_ = false;
  pid_t daemon_ = -1;
};

}  // namespace tovrin::testing
