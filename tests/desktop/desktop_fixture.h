#pragma once
// What the cases every desktop must pass need from a desktop, whatever runs it: start
// and stop it, launch applications that map native windows, and do to those windows and
// to the desktop what a user does. One implementation per kind of desktop; a case asks
// `unsupported` first and skips with that reason.

#include <sys/types.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::testing {

struct Frame {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Frame&) const = default;
};

// One running application (one client process) with its windows, named by the test.
class DesktopApp {
 public:
  virtual ~DesktopApp() = default;
  virtual pid_t pid() const = 0;
  // The name the helper gives the application ("appName").
  virtual std::string appName() const { return "TovrinTestClient"; }
  // The id of the desktop entry that names a native (Wayland) window of it.
  virtual std::string desktopEntryId() const { return "org.tovrin.Cases"; }
  // Maps a window and waits until the window manager has taken it. False on failure.
  virtual bool map(const std::string& window, const Frame& where) = 0;
  // Where the window's frame is now, in global coordinates.
  virtual std::optional<Frame> frame(const std::string& window) = 0;
  // Each waits until the desktop has done it; false when it did not.
  virtual bool activate(const std::string& window) = 0;
  virtual bool fullscreen(const std::string& window, bool on) = 0;
  virtual bool minimise(const std::string& window) = 0;
  virtual void kill() = 0;  // the process is gone, with all its windows
};

// What a case may need that not every desktop has.
enum class DesktopFeature {
  minimise,         // windows can be minimised (tiling managers have no such thing)
  restartManager,   // the window manager can be killed and started again under the windows
  monitorScreens,   // each monitor is a screen of its own to the manager (fullscreen fills one)
  oneDesktopShown,  // switching desktops hides the windows of the one left
  makeInput,        // the test can type and click where the helper counts it
  // a window outlives its manager killed under it (an X11 client's does; a Wayland
  // compositor takes its clients' windows with it)
  windowsOutliveManager,
};

class DesktopFixture {
 public:
  virtual ~DesktopFixture() = default;
  virtual std::string name() const = 0;
  // Brings the desktop up (or finds the one already up for it); false when it cannot.
  virtual bool start() = 0;
  virtual void stop() = 0;
  // Makes this desktop the one this process and its children talk to.
  virtual void enter() = 0;
  // Undoes what enter() did to this process, at the end of each case.
  virtual void leave() {}
  // The displays the desktop was started with, left to right.
  virtual std::vector<Frame> displays() const {
    return {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  }
  // Why `feature` is missing here, or nothing when the desktop has it.
  virtual std::optional<std::string> unsupported(DesktopFeature feature) const = 0;
  virtual std::unique_ptr<DesktopApp> launch() = 0;
  // Switches to desktop (workspace) `index`, counted from 0, and waits until it shows.
  virtual bool switchDesktop(int index) = 0;
  // Kills the window manager and starts it again; true once it manages windows again.
  virtual bool restartManager() = 0;
  // Taps a letter key `keys` times and clicks the left button `clicks` times, away from
  // any window, and returns once the desktop has taken it; false when it cannot.
  virtual bool makeInput(int /*keys*/, int /*clicks*/) { return false; }
};

}  // namespace tovrin::testing
