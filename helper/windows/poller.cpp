/*
 * Reads the window list, sends it as a snapshot line and passes the same list to the follow-up
 * check, either for a request with an id or from a repeating timer. Both paths go through
 * sendSnapshot and differ in what a failed read does: a request is answered with an error line,
 * while a tick sends nothing and leaves the cache unpruned. setRate replaces the timer whenever
 * the clamped rate changes.
 */
#include "helper/windows/poller.h"

#include "helper/platform/autorelease.h"
#include "helper/protocol/constants.h"
#include "helper/windows/snapshot_line.h"
#include "helper/windows/window_list.h"

#include <algorithm>

namespace tovrin {

double clampPollRate(double requested) {
  // Negated so that NaN, which fails every comparison, also gives 0 instead of reaching clamp.
  if (!(requested > 0)) return 0;
  return std::clamp(requested, minPollHz, maxPollHz);
}

std::chrono::microseconds pollLeeway(double hz) {
  const double interval = 1.0 / hz;
  // Needs hz above 0. At 4 Hz the interval is 0.25 s, giving 12500 microseconds.
  return std::chrono::microseconds(static_cast<std::int64_t>(50'000.0 * interval));
}

Poller::~Poller() {
  if (timer_) timer_->cancel();
}

std::optional<std::vector<WindowEntry>> Poller::sendSnapshot(std::optional<std::int64_t> id) {
  std::optional<std::vector<WindowEntry>> windows = readWindowList(services_.windowSource);
  if (!windows) return std::nullopt;
  const std::optional<Rect> dock = services_.dockFrame();
  services_.output.send(
      snapshotLine(id, *windows, dock, services_.apps, services_.clock.unixNow()));
  // Any fullscreen or capture line follows the snapshot line.
  services_.afterSnapshot(*windows);
  return windows;
}

void Poller::answerSnapshot(std::int64_t id) {
  if (!sendSnapshot(id)) sendError(services_.output, id, "window list unavailable");
}

void Poller::pollTick() {
  if (std::optional<std::vector<WindowEntry>> windows = sendSnapshot(std::nullopt)) {
    services_.apps.prune(*windows);
  }
}

void Poller::setRate(double requested) {
  const double hz = clampPollRate(requested);
  // Compares clamped rates, so two different requests above maxPollHz count as no change.
  if (hz == hz_) return;
  hz_ = hz;
  if (timer_) {
    timer_->cancel();
    timer_.reset();
  }
  if (hz_ > 0) {
    const double interval = 1.0 / hz_;
    // The poller lives for the process and cancels its timer when it goes, so the
    // handler may hold it plainly.
    timer_ = services_.mainQueue.makeTimer([this] {
      platform::AutoreleaseScope scope;
      pollTick();
    });
    timer_->schedule(0, interval, pollLeeway(hz_));
  }
  services_.rateChanged(hz_);
}

}  // namespace tovrin
