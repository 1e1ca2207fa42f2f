#pragma once
// Watches whether the frontmost application is in fullscreen and tells the host when
// that changes in a way it cares about. Driven by start-up, snapshots, an idle timer
// while the poller is slow, and a quick check with a fresh follow-up after activations
// and space changes. Every check also samples the screen-capture state. Main queue
// only; no lock.

#include "helper/apps/frontmost_tracker.h"
#include "helper/fullscreen/capture_monitor.h"
#include "helper/fullscreen/display_uuids.h"
#include "helper/fullscreen/fullscreen_state.h"
#include "helper/fullscreen/sky_light.h"
#include "helper/platform/display_source.h"
#include "helper/platform/queues.h"
#include "helper/platform/window_source.h"
#include "helper/protocol/line_writer.h"
#include "helper/protocol/settings.h"
#include "helper/windows/display_cache.h"
#include "helper/windows/window_entry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tovrin {

struct FullscreenMonitorServices {
  LineSink& output;
  const HelperSettings& settings;
  platform::Queue& mainQueue;
  FrontmostTracker& frontmost;
  DisplayCache& displayCache;
  SkyLight& skyLight;
  platform::DisplaySource& displaySource;  // display UUIDs
  platform::WindowSource& windowSource;    // when a check is given no window list
  CaptureMonitor& capture;
};

class FullscreenMonitor {
 public:
  explicit FullscreenMonitor(const FullscreenMonitorServices& services);
  ~FullscreenMonitor();
  FullscreenMonitor(const FullscreenMonitor&) = delete;
  FullscreenMonitor& operator=(const FullscreenMonitor&) = delete;

  // The current state, from `windows` or, when null, a list read now. `fresh` re-reads
  // the frontmost application and the displays; otherwise they are reused while young.
  // Nothing only when a window list was needed and could not be read. `listChanges` is
  // the window source's change count taken before `windows` was read, when known: like
  // the count of a list read here, it lets an unchanged desktop reuse the last outcome.
  std::optional<FullscreenState> evaluate(const std::vector<WindowEntry>* windows, bool fresh,
                                          std::optional<std::uint64_t> listChanges = {});
  // Sends an event line when the state is worth reporting against the last one sent.
  void record(const FullscreenState& state);
  // evaluate, record, then the screen-capture check, which runs in every case.
  void check(const std::vector<WindowEntry>* windows, bool fresh,
             std::optional<std::uint64_t> listChanges = {});
  // A check now and, after the follow-up delay, one fresh check; a later request
  // supersedes a pending follow-up.
  void checkSoon();
  // Keeps the idle timer running exactly while the poller (at `pollHz`) is slower than
  // the idle rate.
  void updateIdleTimer(double pollHz);

  const std::optional<FullscreenState>& lastReported() const { return last_; }
  bool idleTimerRunning() const { return idleTimer_ != nullptr; }

 private:
  // Evaluates into `scratch_`, reusing its storage; null when the list could not be read.
  const FullscreenState* evaluateInPlace(const std::vector<WindowEntry>* windows, bool fresh,
                                         std::optional<std::uint64_t> listChanges);

  FullscreenMonitorServices services_;
  DisplayUUIDs uuids_;
  std::optional<FullscreenState> last_;
  std::int64_t followUpGeneration_ = 0;
  std::unique_ptr<platform::Timer> idleTimer_;
  // Follow-ups and the idle timer hold only a weak reference, so neither keeps the
  // monitor alive nor runs after it is gone.
  std::shared_ptr<FullscreenMonitor*> self_;

  // Reused by every evaluation so an unchanged state costs no allocation.
  FullscreenState scratch_;
  // What `scratch_` was decided from; `reusable_` while it was decided from a list whose
  // change count was known, and no other evaluation came since.
  struct Inputs {
    std::uint64_t changes = 0;
    std::optional<std::int32_t> pid;
    std::vector<DisplayEntry> displays;
  };
  Inputs decidedFrom_;
  bool reusable_ = false;
  SpaceTypesBuffer spaceTypes_;
  std::vector<std::uint32_t> spaceIds_;
  std::vector<std::uint32_t> windowIds_;
};

}  // namespace tovrin
