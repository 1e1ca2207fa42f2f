/*
 * Keeps one application's pid, bundle id and name with the monotonic time they were taken; each
 * renewal goes through update, which also restarts the staleness clock.
 */
#include "helper/apps/frontmost_tracker.h"

namespace tovrin {

FrontmostTracker::FrontmostTracker(platform::Applications& applications,
                                   const HelperSettings& settings, const platform::Clock& clock)
    : applications_(applications), settings_(settings), clock_(clock) {}

void FrontmostTracker::update(const std::optional<platform::RunningApplication>& application) {
  if (application) {
    const auto pid = application->processIdentifier;
    // A pid of -1 is stored as absent, while the bundle id and name are still kept.
    pid_ = pid > 0 ? std::optional<std::int32_t>(pid) : std::nullopt;
    bundleId_ = application->bundleIdentifier;
    name_ = application->localizedName;
  } else {
    pid_.reset();
    bundleId_.reset();
    name_.reset();
  }
  syncedAt_ = clock_.monotonicNow();
}

void FrontmostTracker::resync() {
  update(applications_.frontmostApplication());
}

void FrontmostTracker::resyncIfStale() {
  if (clock_.monotonicNow() - syncedAt_ >= settings_.resyncInterval) resync();
}

}  // namespace tovrin
