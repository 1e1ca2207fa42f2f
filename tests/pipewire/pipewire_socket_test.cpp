#include "helper/platform/shared/pipewire/pipewire_socket.h"

#include <gtest/gtest.h>

namespace tovrin::platform::pipewire {
namespace {

// The order libpipewire tries its daemon's socket in; an empty variable counts as unset.
TEST(PipeWireSocket, CandidatesFollowTheLibrarysOrder) {
  using Paths = std::vector<std::string>;
  struct Case {
    SocketEnvironment environment;
    Paths expected;
  } cases[] = {
      {{}, {"/run/pipewire/pipewire-0"}},
      {{.xdgRuntimeDir = "/run/user/1000"},
       {"/run/user/1000/pipewire-0", "/run/pipewire/pipewire-0"}},
      {{.pipewireRuntimeDir = "/tmp/pw", .xdgRuntimeDir = "/run/user/1000"},
       {"/tmp/pw/pipewire-0", "/run/pipewire/pipewire-0"}},
      {{.pipewireRuntimeDir = "", .xdgRuntimeDir = "/run/user/1000"},
       {"/run/user/1000/pipewire-0", "/run/pipewire/pipewire-0"}},
      {{.userProfile = "/home/u"}, {"/home/u/pipewire-0", "/run/pipewire/pipewire-0"}},
      {{.remote = "pipewire-1", .xdgRuntimeDir = "/run/user/1000"},
       {"/run/user/1000/pipewire-1", "/run/pipewire/pipewire-1"}},
      {{.remote = "/srv/pw/socket", .xdgRuntimeDir = "/run/user/1000"}, {"/srv/pw/socket"}},
      {{.remote = "", .xdgRuntimeDir = "/run/user/1000"},
       {"/run/user/1000/pipewire-0", "/run/pipewire/pipewire-0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(socketCandidates(c.environment), c.expected) << c.expected.front();
  }
}

}  // namespace
}  // namespace tovrin::platform::pipewire
