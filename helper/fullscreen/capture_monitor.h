#pragma once
// Reports whether the screen is being captured: once at the first sample, then on
// every change. It has no timer; the fullscreen checks sample it. Main queue only.

#include "helper/fullscreen/sky_light.h"
#include "helper/protocol/line_writer.h"

#include <optional>
#include <string>

namespace tovrin {

// {"type":"screenCapture","value":…}
std::string screenCaptureLine(bool value);

class CaptureMonitor {
 public:
  CaptureMonitor(LineSink& output, SkyLight& skyLight) : output_(output), skyLight_(skyLight) {}

  // Samples the state and sends a line when it is the first sample or differs from the
  // state last reported.
  void check();

 private:
  LineSink& output_;
  SkyLight& skyLight_;
  std::optional<bool> last_;
};

}  // namespace tovrin
