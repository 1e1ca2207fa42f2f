#pragma once
// The seven tunable rates and durations, fixed from the command line at launch.

namespace tovrin {

struct HelperSettings {
  double fullscreenIdleHz = 1.0;         // hertz
  double fullscreenTolerance = 1.0;      // display points
  double fullscreenFollowUpDelay = 0.6;  // seconds
  double resyncInterval = 5.0;           // seconds
  double inputHz = 30.0;                 // hertz
  double inputIdleHz = 10.0;             // hertz
  double inputIdleAfter = 2.0;           // seconds
  bool operator==(const HelperSettings&) const = default;
};

}  // namespace tovrin
