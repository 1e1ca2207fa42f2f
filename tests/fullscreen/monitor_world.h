/*
 * Builds one small desktop in memory: the fakes hold its state, the trackers and caches read them,
 * and the monitor and the poller on top send their lines to the recorder. A test changes a fake,
 * moves the time and takes the lines. The desktop starts with the editor in front, one display, no
 * windows and no space list, so its first state is not fullscreen.
 */
#pragma once
// The fullscreen monitor, the poller and everything they talk to, wired on fakes and a
// manual clock, as the wiring joins the real ones.

#include "helper/apps/app_directory.h"
#include "helper/apps/frontmost_tracker.h"
#include "helper/fullscreen/capture_monitor.h"
#include "helper/fullscreen/dock_frame_cache.h"
#include "helper/fullscreen/fullscreen_monitor.h"
#include "helper/fullscreen/poller_hooks.h"
#include "helper/fullscreen/sky_light.h"
#include "helper/protocol/settings.h"
#include "helper/windows/display_cache.h"
#include "helper/windows/poller.h"
#include "tests/fakes/fake_applications.h"
#include "tests/fakes/fake_display_source.h"
#include "tests/fakes/fake_window_server.h"
#include "tests/fakes/fake_window_source.h"
#include "tests/fullscreen/line_recorder.h"
#include "tests/support/manual_loop.h"

#include <memory>
#include <string>

namespace tovrin::testing {

inline constexpr pid_t editorPid = 501;
inline constexpr pid_t browserPid = 502;
inline const Rect mainBounds{0, 0, 1512, 982};
// Starts at x 1512, where mainBounds ends, so the two displays stand side by side without overlap.
inline const Rect sideBounds{1512, 0, 1920, 1080};

struct MonitorWorld {
  // The members, monitor and poller included, are built before this body runs, so the fakes are
  // still unfilled during their construction.
  explicit MonitorWorld(HelperSettings s = {}) : settings(s) {
    applications.add(editorPid, "com.example.Editor", "Editor");
    applications.add(browserPid, "com.example.Browser", "Browser");
    applications.bringToFront(editorPid);
    displaySource.addDisplay(1, mainBounds);
    displaySource.uuids[1] = "UUID-1";
    windowSource.setWindows({});
    server.spaces.reset();  // no space list unless a test gives one
  }

  // A window of `pid` with that frame, layer 0, on screen.
  static WindowEntry window(pid_t pid, Rect frame, std::int64_t wid = 1) {
    return {.wid = wid, .pid = pid, .layer = 0, .frame = frame, .onScreen = true, .alpha = 1};
  }

  // The ids are pasted in as ready JSON, such as "[1]" or "[]". A null bundleId gives a bare null,
  // and other ids are quoted but not escaped.
  std::string fullscreenEvent(bool value, const char* bundleId, const char* ids) const {
    return std::string(R"({"type":"frontmostFullscreen","value":)") + (value ? "true" : "false") +
           R"(,"bundleId":)" + (bundleId ? std::string("\"") + bundleId + "\"" : "null") +
           R"(,"displayIds":)" + ids + "}";
  }

  // The order of the members matters: each is built from ones declared above it and destroyed
  // before them.
  HelperSettings settings;
  ManualClock clock;
  ManualDispatch dispatch{clock};
  FakeApplications applications;
  FakeDisplaySource displaySource;
  FakeWindowSource windowSource;
  FakeWindowServer server;
  LineRecorder out;

  AppDirectory apps{applications};
  FrontmostTracker frontmost{applications, settings, clock};
  DisplayCache displayCache{displaySource, settings, clock, dispatch.main()};
  SkyLight skyLight{server};
  DockFrameCache dockFrame;
  CaptureMonitor capture{out, skyLight};
  // Held by pointer so that a test can destroy the monitor alone and check that calls still
  // pending do nothing.
  std::unique_ptr<FullscreenMonitor> fullscreen = std::make_unique<FullscreenMonitor>(
      FullscreenMonitorServices{out, settings, dispatch.main(), frontmost, displayCache, skyLight,
                                displaySource, windowSource, capture});
  Poller poller{fullscreenPollerServices(out, clock, dispatch.main(), windowSource, apps, dockFrame,
                                         skyLight, *fullscreen)};
};

}  // namespace tovrin::testing
