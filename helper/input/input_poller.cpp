#include "helper/input/input_poller.h"

#include "helper/platform/autorelease.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace tovrin {

InputPoller::InputPoller(platform::Dispatch& dispatch, platform::InputSource& source,
                         platform::ProcessActivity& activity, LineSink& output,
                         const HelperSettings& settings, const platform::Clock& clock)
    : source_(source),
      activityService_(activity),
      output_(output),
      settings_(settings),
      clock_(clock),
      queue_(dispatch.makeSerialQueue(std::string(inputQueueLabel),
                                      platform::QualityOfService::userInteractive)) {}

void InputPoller::setCounting(bool on) {
  queue_->sync([this, on] {
    platform::AutoreleaseScope scope;
    if (on) {
      start();
    } else {
      stop();
    }
  });
}

void InputPoller::start() {
  if (timer_) return;  // already counting: no reset, no second activity
  sampler_.reset();
  // The baseline: nothing typed before this moment is ever reported.
  (void)sampler_.line(
      readInput(source_), clock_.unixNow(), [] { return false; },
      [] { return std::optional<Point>(); }, [](std::uint32_t) { return 0.0; });
  activity_ = activityService_.begin(platform::activityUserInitiatedAllowingIdleSystemSleep,
                                     inputActivityReason);
  timer_ = queue_->makeTimer([this] {
    platform::AutoreleaseScope scope;
    tick();
  });
  fast_ = true;
  schedule(settings_.inputHz);
}

void InputPoller::stop() {
  if (!timer_) return;
  timer_->cancel();
  timer_.reset();
  sampler_.reset();
  if (activity_) activityService_.end(*activity_);
  activity_.reset();
}

void InputPoller::tick() {
  const InputReading reading = readInput(source_);
  const double ts = clock_.unixNow();
  std::optional<std::string> line = sampler_.line(
      reading, ts, [this] { return secureInputOn(source_); },
      [this] { return pointerLocation(source_); },
      [this](std::uint32_t type) { return secondsSinceLast(source_, type); });
  if (line) output_.send(*line);

  // After the send: the sample that first sees input after an idle spell is still
  // taken at the idle rate. NaN compares false, so it counts as active.
  const bool idle = secondsSinceLast(source_, anyInput) >= settings_.inputIdleAfter;
  if (idle && fast_) {
    fast_ = false;
    schedule(settings_.inputIdleHz);
  } else if (!idle && !fast_) {
    fast_ = true;
    schedule(settings_.inputHz);
  }
}

void InputPoller::schedule(double hz) {
  if (!timer_) return;
  const double interval = 1.0 / hz;
  // 5 % of the period, so samples come close to their nominal times.
  const auto leeway = std::chrono::microseconds(static_cast<std::int64_t>(50'000.0 * interval));
  timer_->schedule(interval, interval, leeway);
}

}  // namespace tovrin
