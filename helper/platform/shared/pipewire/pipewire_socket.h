#pragma once
// Where a PipeWire client would reach the user's daemon, found without libpipewire:
// starting the library costs a thread and megabytes for the life of the process, worth
// paying only once a daemon's socket is there.

#include <string>
#include <vector>

namespace tovrin::platform::pipewire {

// The variables libpipewire reads to find its daemon; null (or empty) when unset.
struct SocketEnvironment {
  const char* remote = nullptr;              // PIPEWIRE_REMOTE
  const char* pipewireRuntimeDir = nullptr;  // PIPEWIRE_RUNTIME_DIR
  const char* xdgRuntimeDir = nullptr;       // XDG_RUNTIME_DIR
  const char* userProfile = nullptr;         // USERPROFILE
};

// The sockets libpipewire tries, in its order, for a client that names no remote: the
// remote's name ("pipewire-0" unless PIPEWIRE_REMOTE says), as it is when absolute,
// else in the first runtime folder set and then in the system-wide /run/pipewire.
std::vector<std::string> socketCandidates(const SocketEnvironment& environment);

// Whether one of the candidates for this process's environment is a socket now.
bool socketPresent();

}  // namespace tovrin::platform::pipewire
