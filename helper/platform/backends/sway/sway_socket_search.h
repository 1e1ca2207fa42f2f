#pragma once
// Finding a running sway's IPC socket when the one the helper knew is gone (sway was
// started again, and listens on a socket named after its new pid), or when the helper
// was told of none: the
// "sway-ipc.<uid>.<pid>.sock" sockets in this user's runtime folder, each owned by this
// user, whose process runs as this user. Of those, the one serving the helper's Wayland
// display (its process holds the display's lock file open); a sway known to serve
// another display is left out; else the one started last. Sockets anywhere else, or of
// anyone else, are never taken: whoever answers there is told nothing, but believed.

#include <cstdint>
#include <string>
#include <vector>

namespace tovrin::platform::sway {

struct SocketCandidate {
  enum class Display { ours, unknown, other };
  std::string path;
  Display display = Display::unknown;
  std::uint64_t started = 0;  // the process's start time, in clock ticks after boot
};

// The socket to try among the candidates; empty when none fits.
std::string chooseSwaySocket(const std::vector<SocketCandidate>& candidates);

// The candidates in `runtimeFolder` (which must be this user's) for the Wayland display
// `waylandDisplay` (a name in that folder or an absolute path; empty when unknown), and
// the choice among them.
std::string findSwaySocket(const std::string& runtimeFolder, const std::string& waylandDisplay);

// The same for this process's XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
std::string findSwaySocket();

// Only a sway known to serve that display (its process holds the display's lock open):
// with no socket named, or the one named gone, this is how a session's sway is told
// from one that runs for another display, or for none the helper can tell.
std::string findSwaySocketServing(const std::string& runtimeFolder,
                                  const std::string& waylandDisplay);
std::string findSwaySocketServing();

}  // namespace tovrin::platform::sway
