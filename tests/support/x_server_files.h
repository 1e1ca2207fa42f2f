#pragma once
// The files an X server of a test fixture keeps in the shared /tmp: its lock file
// /tmp/.X<n>-lock and its socket /tmp/.X11-unix/X<n>. A server that is killed leaves
// them, and the next server on the machine skips that display number for ever.

#include <sys/types.h>
#include <string>

namespace tovrin::testing {

// The display (":<n>") of the XWayland in process group `group`, from its command line;
// empty while there is none.
std::string xwaylandDisplayInGroup(pid_t group);

// Once the server named by the lock file of `display` has gone (waiting up to two
// seconds for it), removes that lock file and, when `socketToo`, the display's socket.
// A lock of a server that still runs is left alone.
void removeStaleXServerFiles(const std::string& display, bool socketToo);

}  // namespace tovrin::testing
