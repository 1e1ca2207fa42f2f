#pragma once
// A process activity that is one switch: on when the first activity begins, off when the
// last one ends. A desktop that must be asked to start or stop something (counting input,
// reporting the pointer) takes the switch; begin and end may come from any thread, and
// the switch is told on the main loop, in the order its state changed.

#include "helper/platform/process_activity.h"

#include <functional>
#include <mutex>
#include <set>

namespace asio {
class io_context;
}

namespace tovrin::platform {

class HeldActivity final : public ProcessActivity {
 public:
  HeldActivity(asio::io_context& mainLoop, std::function<void(bool held)> turn)
      : mainLoop_(mainLoop), turn_(std::move(turn)) {}

  ActivityToken begin(std::uint64_t options, std::string_view reason) override;
  void end(ActivityToken token) override;

 private:
  void post(bool held);

  asio::io_context& mainLoop_;
  std::function<void(bool held)> turn_;
  std::mutex mutex_;
  ActivityToken next_ = 0;
  std::set<ActivityToken> live_;
};

}  // namespace tovrin::platform
