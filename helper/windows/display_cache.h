#pragma once
// The display list, re-read only when it is `resyncInterval` old, after a
// reconfiguration, or on request: fullscreen checks read it many times a second.
// Main queue only; no lock.

#include "helper/platform/clock.h"
#include "helper/platform/display_source.h"
#include "helper/platform/queues.h"
#include "helper/protocol/settings.h"
#include "helper/windows/display_entry.h"

#include <limits>
#include <vector>

namespace tovrin {

class DisplayCache {
 public:
  // `mainQueue` is where reconfiguration reports are turned into invalidate().
  DisplayCache(platform::DisplaySource& source, const HelperSettings& settings,
               const platform::Clock& clock, platform::Queue& mainQueue);

  // The cached list, re-read first when stale.
  const std::vector<DisplayEntry>& displays();
  // Re-reads the list unconditionally.
  const std::vector<DisplayEntry>& refresh();
  // Marks the list stale without reading it.
  void invalidate();
  // Registers for reconfiguration reports, once, for the life of the process; each
  // report, from whatever thread, posts invalidate() to the main queue.
  void observeReconfiguration();

  // The main display's id, asked afresh.
  std::uint32_t mainDisplayId() { return source_.mainDisplayId(); }

 private:
  platform::DisplaySource& source_;
  const HelperSettings& settings_;
  const platform::Clock& clock_;
  platform::Queue& mainQueue_;
  std::vector<DisplayEntry> cached_;
  double fetchedAt_ = -std::numeric_limits<double>::infinity();  // monotonic seconds
};

}  // namespace tovrin
