#include "helper/fullscreen/fullscreen_monitor.h"

#include "helper/fullscreen/fullscreen_detection.h"
#include "helper/fullscreen/fullscreen_report.h"
#include "helper/platform/autorelease.h"
#include "helper/windows/window_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovrin {
namespace {

constexpr double longestIdleIntervalSeconds = 365.0 * 24 * 3600;

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// self_ owns a small cell holding this pointer, not the monitor itself. The monitor keeps the
// lasting strong reference, so the weak copies in callbacks expire with it.
FullscreenMonitor::FullscreenMonitor(const FullscreenMonitorServices& services)
    : services_(services),
      uuids_(services.displaySource),
      self_(std::make_shared<FullscreenMonitor*>(this)) {}

FullscreenMonitor::~FullscreenMonitor() {
  if (idleTimer_) idleTimer_->cancel();
}

const FullscreenState* FullscreenMonitor::evaluateInPlace(
    const std::vector<WindowEntry>* windows, bool fresh, std::optional<std::uint64_t> listChanges) {
  FrontmostTracker& frontmost = services_.frontmost;
  const std::vector<DisplayEntry>* displays = nullptr;
  if (fresh) {
    frontmost.resync();
    displays = &services_.displayCache.refresh();
  } else {
    frontmost.resyncIfStale();
    displays = &services_.displayCache.displays();
  }

  // A check of the desktop, the frontmost process and the displays as they were at the
  // last check comes to the same outcome: the desktop as the source's change count
  // tells, taken before the list was read (here, or by the caller).
  std::optional<std::uint64_t> changes = listChanges;
  if (windows == nullptr) changes = services_.windowSource.changeCount();
  const std::optional<std::int32_t> frontmostPid = frontmost.pid();
  if (!fresh && changes && reusable_ && *changes == decidedFrom_.changes &&
      frontmostPid == decidedFrom_.pid && *displays == decidedFrom_.displays) {
    scratch_.bundleId = frontmost.bundleId();
    return &scratch_;
  }
  reusable_ = false;

  spaceIds_.clear();
  if (services_.skyLight.currentSpaceTypes(spaceTypes_)) {
    uuids_.update(*displays, fresh);
    fullscreenSpaceDisplayIds(
        *displays, spaceTypes_.types, [this](std::uint32_t id) { return uuids_.uuidOf(id); },
        spaceIds_);
  }

  windowIds_.clear();
  if (const std::optional<std::int32_t>& pid = frontmost.pid()) {
    std::optional<std::vector<WindowEntry>> read;
    if (windows == nullptr) {
      read = readWindowList(services_.windowSource);
      if (!read) return nullptr;
      windows = &*read;
    }
    fullscreenDisplayIds(*pid, *windows, *displays, services_.settings.fullscreenTolerance,
                         windowIds_);
  }

  scratch_.displayIds.clear();
  for (const DisplayEntry& display : *displays) {
    if (contains(spaceIds_, display.id) || contains(windowIds_, display.id)) {
      scratch_.displayIds.push_back(display.id);
    }
  }
  scratch_.value = !scratch_.displayIds.empty();
  scratch_.bundleId = frontmost.bundleId();  // assigning reuses the string's storage
  if (changes) {
    reusable_ = true;
    decidedFrom_.changes = *changes;
    decidedFrom_.pid = frontmostPid;
    decidedFrom_.displays = *displays;  // assigning reuses the vector's storage
  }
  return &scratch_;
}

std::optional<FullscreenState> FullscreenMonitor::evaluate(
    const std::vector<WindowEntry>* windows, bool fresh, std::optional<std::uint64_t> listChanges) {
  const FullscreenState* state = evaluateInPlace(windows, fresh, listChanges);
  if (state == nullptr) return std::nullopt;
  return *state;
}

void FullscreenMonitor::record(const FullscreenState& state) {
  // `last_` keeps the state last reported, not the latest seen.
  if (!shouldReport(last_, state)) return;
  last_ = state;
  services_.output.send(fullscreenLine(std::nullopt, state));
}

void FullscreenMonitor::check(const std::vector<WindowEntry>* windows, bool fresh,
                              std::optional<std::uint64_t> listChanges) {
  if (const FullscreenState* state = evaluateInPlace(windows, fresh, listChanges)) record(*state);
  services_.capture.check();
}

void FullscreenMonitor::checkSoon() {
  check(nullptr, false);
  // Of several pending follow-ups only the newest still matches when it fires: after three quick
  // calls, those holding 1 and 2 return and 3 runs.
  const std::int64_t generation = ++followUpGeneration_;
  const double delay = services_.settings.fullscreenFollowUpDelay;
  // The negated comparison also turns a NaN delay into no follow-up.
  if (!(delay > 0)) return;
  services_.mainQueue.after(delay, [weak = std::weak_ptr(self_), generation] {
    std::shared_ptr<FullscreenMonitor*> alive = weak.lock();
    if (!alive) return;
    FullscreenMonitor& monitor = **alive;
    if (monitor.followUpGeneration_ != generation) return;
    platform::AutoreleaseScope scope;
    monitor.check(nullptr, true);
  });
}

void FullscreenMonitor::updateIdleTimer(double pollHz) {
  const double idleHz = services_.settings.fullscreenIdleHz;
  const bool wanted = pollHz < idleHz && idleHz > 0;
  // A timer that is already running is left alone, so repeated calls do not restart its interval.
  if (wanted == (idleTimer_ != nullptr)) return;
  if (idleTimer_) {
    idleTimer_->cancel();
    idleTimer_.reset();
  }
  if (!wanted) return;

  // A rate just above 0 is accepted at launch; its interval would overflow the timer's
  // clock and the leeway's integer, so it is held at a year, which is as good as never.
  const double interval = std::min(1.0 / idleHz, longestIdleIntervalSeconds);
  // 20 % of the interval, in whole milliseconds.
  const auto leeway = std::chrono::milliseconds(static_cast<std::int64_t>(200.0 * interval));
  idleTimer_ = services_.mainQueue.makeTimer([weak = std::weak_ptr(self_)] {
    std::shared_ptr<FullscreenMonitor*> alive = weak.lock();
    if (!alive) return;
    platform::AutoreleaseScope scope;
    (*alive)->check(nullptr, false);
  });
  // An idle rate of 2 Hz gives an interval of 0.5 s and a leeway of 100 ms.
  idleTimer_->schedule(interval, interval, leeway);
}

}  // namespace tovrin
