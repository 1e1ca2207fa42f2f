#pragma once
// Samples the input counters on a repeating timer while the host has counting switched
// on, and writes every line the sampler produces. Runs at the active rate while the
// user is active and at the idle rate after a spell without input; holds a process
// activity for exactly as long as the timer exists.
//
// Every field is confined to the serial queue "tovrin-helper.input": setCounting enters
// it synchronously, the timer fires on it, nothing else touches the poller.

#include "helper/input/input_sampler.h"
#include "helper/platform/clock.h"
#include "helper/platform/input_source.h"
#include "helper/platform/process_activity.h"
#include "helper/platform/queues.h"
#include "helper/protocol/line_writer.h"
#include "helper/protocol/settings.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tovrin {

inline constexpr std::string_view inputQueueLabel = "tovrin-helper.input";
inline constexpr std::string_view inputActivityReason = "Tovrin counts input";

class InputPoller {
 public:
  // The event type whose seconds-since-last value decides between the two rates.
  static constexpr std::uint32_t anyInput = platform::eventType::anyInput;

  InputPoller(platform::Dispatch& dispatch, platform::InputSource& source,
              platform::ProcessActivity& activity, LineSink& output, const HelperSettings& settings,
              const platform::Clock& clock);
  InputPoller(const InputPoller&) = delete;
  InputPoller& operator=(const InputPoller&) = delete;

  // Switches counting on or off on the input queue and returns when that is done.
  // Never called from the input queue itself. Switching to the state it is already in
  // changes nothing.
  void setCounting(bool on);

 private:
  void start();
  void stop();
  void tick();
  void schedule(double hz);

  platform::InputSource& source_;
  platform::ProcessActivity& activityService_;
  LineSink& output_;
  const HelperSettings& settings_;
  const platform::Clock& clock_;

  // Declared first so it is destroyed last: the timer below fires on it.
  std::unique_ptr<platform::Queue> queue_;
  // Present exactly while counting is on. The poller owns it and its handler reaches
  // the poller only through it, so no firing can outlive the poller.
  std::unique_ptr<platform::Timer> timer_;
  InputSampler sampler_;
  bool fast_ = true;  // at inputHz; false while at inputIdleHz
  std::optional<platform::ActivityToken> activity_;
};

}  // namespace tovrin
