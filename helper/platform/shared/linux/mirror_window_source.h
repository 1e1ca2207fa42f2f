#pragma once
// The window list of every backend that mirrors its desktop. The mirror owner brings
// its mirror up to date with `synchronise()` (false when the desktop cannot be read)
// and counts its changes in `changeCount()`; the backend's reader hands a sink the
// records of the mirror as it stands.

#include "helper/platform/queues.h"
#include "helper/platform/window_source.h"

#include <cstdint>
#include <optional>

namespace tovrin::platform {

// When the change count is worth a barrier: always, or only on a timer's tick (where
// the barrier is cheap and the list read after it would make one anyway otherwise).
enum class ChangeCountRead { afterBarrier, onTicksOnly };

template <class Mirror>
class MirrorWindowSource : public WindowSource {
 public:
  using Reader = void (*)(Mirror& mirror, WindowInfoSink& sink);

  MirrorWindowSource(Mirror& mirror, Reader read,
                     ChangeCountRead count = ChangeCountRead::afterBarrier)
      : mirror_(mirror), read_(read), count_(count) {}

  bool readWindowInfo(WindowInfoSink& sink) override {
    if (!mirror_.synchronise()) return false;
    read_(mirror_, sink);
    return true;
  }

  std::optional<std::uint64_t> changeCount() override {
    if (count_ == ChangeCountRead::onTicksOnly && !runningTimerWork()) return std::nullopt;
    if (!mirror_.synchronise()) return std::nullopt;
    return mirror_.changeCount();
  }

 private:
  Mirror& mirror_;
  const Reader read_;
  const ChangeCountRead count_;
};

}  // namespace tovrin::platform
