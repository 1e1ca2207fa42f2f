#pragma once
// The process activity under KWin: held exactly while input counting is on, which is
// the only time the helper reads the pointer, so KWin reports the pointer's moves only
// while some activity is live (see KwinMirror::setPointerWanted). An idle helper is not
// woken by the mouse.

#include "helper/platform/backends/kwin/kwin_mirror.h"
#include "helper/platform/process_activity.h"

#include <mutex>
#include <set>

namespace asio {
class io_context;
}

namespace tovrin::platform::kwin {

// Callable from any thread; the session is told on the main loop.
class KwinPointerActivity final : public ProcessActivity {
 public:
  KwinPointerActivity(asio::io_context& mainLoop, KwinMirror& session)
      : mainLoop_(mainLoop), session_(session) {}

  ActivityToken begin(std::uint64_t options, std::string_view reason) override;
  void end(ActivityToken token) override;

 private:
  void post(bool on);

  asio::io_context& mainLoop_;
  KwinMirror& session_;
  std::mutex mutex_;
  ActivityToken next_ = 0;
  std::set<ActivityToken> live_;
};

}  // namespace tovrin::platform::kwin
