#pragma once
// A private headless sway for the tests: two headless outputs side by side (HEADLESS-1
// at 0,0 and HEADLESS-2 right of it, 1280x720 each), XWayland, and a bar on HEADLESS-2
// that reserves a strip at its top. Sway refuses to run as root, so as root it runs as
// "nobody" with a private XDG_RUNTIME_DIR, in mount and network namespaces of its own
// whose /tmp/.X11-unix is empty: XWayland's sockets then never meet those of the
// machine's X servers. Clients run as the same user; the helper, as whoever runs the
// tests, gets the sockets. TOVRIN_SWAY_ROOT names a Debian root
// (tests/support/desktop_root.h) whose newer sway runs instead, chrooted there in the same
// namespaces, with this machine's /tmp, /proc, /dev and /sys bound in.

#include "tests/sway/client_process.h"

#include <sys/types.h>
#include <memory>
#include <string>
#include <vector>

namespace tovrin::testing {

class SwaySession {
 public:
  SwaySession();
  ~SwaySession();  // stops sway and everything it started
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& ipcSocket() const { return ipcSocket_; }
  const std::string& runtimeDir() const { return runtimeDir_; }
  // The user sway and its clients run as when the tests run as root ("nobody"); empty
  // when they run as whoever runs the tests.
  std::string compositorUser() const { return namespaced_ ? "nobody" : ""; }
  // Environment entries for a helper that should find this compositor.
  std::vector<std::string> helperEnvironment() const;

  // Runs a sway command ("workspace 3", "[con_id=7] focus"); true when sway took it.
  bool command(const std::string& text);
  // The compositor's get_tree reply as text; empty when it does not answer.
  std::string tree();

  std::unique_ptr<ClientProcess> waylandClient();
  std::unique_ptr<ClientProcess> x11Client();

  void kill();  // SIGKILL to sway, as if it crashed
  // SIGSTOP and SIGCONT to sway: it answers nothing while stopped, and all it was asked
  // once it goes on.
  void pause();
  void resume();
  // Kills sway and starts a new one in the same runtime folder: its IPC socket has
  // another name (sway-ipc.<uid>.<pid>.sock), its Wayland socket the same.
  void restart();

 private:
  // Starts sway; its IPC socket is the one that is not `previousIpcSocket`.
  void launch(const std::string& previousIpcSocket = {});
  std::vector<std::string> asClient(std::vector<std::string> command) const;
  std::string root_;  // empty for this machine's own sway
  std::string directory_;
  std::string runtimeDir_;
  std::string ipcSocket_;
  std::string waylandSocket_;
  std::string xDisplay_;  // XWayland's, ":<n>"
  pid_t pid_ = -1;
  bool namespaced_ = false;
};

// The one compositor of this test program, started on first use.
SwaySession& sharedSway();

}  // namespace tovrin::testing
