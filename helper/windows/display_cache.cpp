#include "helper/windows/display_cache.h"

#include "helper/windows/displays.h"

namespace tovrin {

DisplayCache::DisplayCache(platform::DisplaySource& source, const HelperSettings& settings,
                           const platform::Clock& clock, platform::Queue& mainQueue)
    : source_(source), settings_(settings), clock_(clock), mainQueue_(mainQueue) {}

const std::vector<DisplayEntry>& DisplayCache::displays() {
  if (clock_.monotonicNow() - fetchedAt_ >= settings_.resyncInterval) refresh();
  return cached_;
}

const std::vector<DisplayEntry>& DisplayCache::refresh() {
  cached_ = activeDisplays(source_);
  fetchedAt_ = clock_.monotonicNow();  // after the reading, which may take a while
  return cached_;
}

void DisplayCache::invalidate() {
  fetchedAt_ = -std::numeric_limits<double>::infinity();
}

void DisplayCache::observeReconfiguration() {
  // The report may come on any thread; the cache itself is touched only on the main queue.
  source_.registerReconfigurationCallback([this] { mainQueue_.async([this] { invalidate(); }); });
}

}  // namespace tovrin
