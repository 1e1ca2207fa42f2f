#pragma once
// A private headless KWin for the tests: kwin_wayland on virtual outputs (two side by
// side, 1920x1080 each, two virtual desktops) with XWayland, on a session bus of its
// own. The
// installed binary carries a file capability that containers may refuse to execute,
// so a copy without it runs, under the name KWin's platform plugin insists on.
//
// TOVRIN_KWIN_ROOT names a Debian root (tests/support/desktop_root.h) whose newer KWin runs
// instead, inside it with chroot, sharing this machine's /tmp (runtime folder, sockets),
// its session bus and its XWayland sockets, so the helper and the test clients run here.

#include "tests/support/scoped_environment.h"
#include "tests/sway/client_process.h"

#include <sys/types.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace asio {
class io_context;
}

namespace tovrin::testing {

class KwinDesktop {
 public:
  KwinDesktop();   // the KWin of requestedRoot(), else this machine's
  ~KwinDesktop();  // stops KWin and the bus
  KwinDesktop(const KwinDesktop&) = delete;
  KwinDesktop& operator=(const KwinDesktop&) = delete;

  // Whether this is the root's KWin (6) rather than the machine's (5).
  bool inRoot() const { return !root_.empty(); }
  // KWin's version as it reports it ("6.3.6"); empty when it did not answer.
  std::string version();

  const std::string& busAddress() const { return busAddress_; }
  // Environment entries for a helper that should find this KWin.
  std::vector<std::string> helperEnvironment() const;

  // Loads a script into KWin and runs it; true when KWin took it. It runs soon after.
  bool runScript(const std::string& text);
  // The same, and waits until the script has run to its end; true when it has.
  bool runScriptToEnd(const std::string& text);
  // Runs `text` in KWin, then `expression` there; the expression's value as a text,
  // nothing when the script did not run to its end.
  std::optional<std::string> evaluate(const std::string& text, const std::string& expression);
  // Whether KWin has a script of that name loaded.
  bool scriptLoaded(const std::string& name);
  // Unloads the script of that name, as any program may; true when KWin had it.
  bool unloadScript(const std::string& name);
  // Calls a method of KWin's /KWin object with one integer; true when it answered.
  bool callKwin(const char* member, int argument);

  // The unique bus name of the process `pid`; empty when it has none.
  std::string helperBusName(pid_t pid);
  // The token of the helper `pid`'s script, read from the file it loaded.
  std::string helperToken(pid_t pid);
  // Sends a report, with the helper's own token, to the bridge of the process `pid` from
  // a connection of our own; the error name of the answer ("" when it was taken).
  std::string forgeReport(pid_t pid, const std::string& text);

  // Moves KWin's pointer to `x`, `y` through its fake-input protocol; true once KWin
  // has taken the move.
  bool movePointer(double x, double y);

  std::unique_ptr<ClientProcess> waylandClient();
  // The X11 test client, through KWin's XWayland.
  std::unique_ptr<ClientProcess> x11Client();

  void pause(bool stopped);  // SIGSTOP or SIGCONT to KWin, as if it hung and recovered
  void kill();               // SIGKILL to KWin, as if it crashed
  void restart();            // starts it again on the same bus; throws when it does not come up

 private:
  void startKwin();
  void stop();
  std::string root_;  // empty for this machine's own KWin
  std::string directory_;
  std::string runtimeDir_;
  std::string socketName_;
  std::string busAddress_;
  std::string xDisplay_;
  pid_t bus_ = -1;
  pid_t kwin_ = -1;
  int scripts_ = 0;
  bool kwinStarted_ = false;
};

// The one KWin of this test program, started on first use.
KwinDesktop& sharedKwin();

// Runs `loop` until `done` holds or `seconds` pass; whether it held.
bool runUntil(asio::io_context& loop, const std::function<bool()>& done, double seconds = 10.0);

}  // namespace tovrin::testing
