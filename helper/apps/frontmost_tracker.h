#pragma once
// The remembered frontmost application, renewed by workspace events and fullscreen
// evaluations, and from the platform once it is `resyncInterval` old. Main queue only.

#include "helper/platform/applications.h"
#include "helper/platform/clock.h"
#include "helper/protocol/settings.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tovrin {

class FrontmostTracker {
 public:
  FrontmostTracker(platform::Applications& applications, const HelperSettings& settings,
                   const platform::Clock& clock);

  // Overwrites every field from the application (or clears them without one) and marks
  // the tracker synchronised now.
  void update(const std::optional<platform::RunningApplication>& application);
  // Asks the platform for the frontmost application and takes it.
  void resync();
  // resync() when the last synchronisation is at least `resyncInterval` old; the
  // first call always resynchronises.
  void resyncIfStale();

  // Absent when there is no frontmost application or its pid is 0 or negative.
  const std::optional<std::int32_t>& pid() const { return pid_; }
  const std::optional<std::string>& bundleId() const { return bundleId_; }
  const std::optional<std::string>& name() const { return name_; }

 private:
  platform::Applications& applications_;
  const HelperSettings& settings_;
  const platform::Clock& clock_;
  std::optional<std::int32_t> pid_;
  std::optional<std::string> bundleId_;
  std::optional<std::string> name_;
  double syncedAt_ = -std::numeric_limits<double>::infinity();  // monotonic seconds
};

}  // namespace tovrin
