/*
 * Samples the screen-capture state on request and sends a line only when it is news.
 */
#include "helper/fullscreen/capture_monitor.h"

#include "helper/protocol/json_text.h"

namespace tovrin {

std::string screenCaptureLine(bool value) {
  return JSONObject(40).string("type", "screenCapture").boolean("value", value).finish();
}

void CaptureMonitor::check() {
  const bool captured = skyLight_.screenCaptured();
  // An empty last_ equals neither true nor false, so the first sample gets past here.
  if (last_ == captured) return;
  last_ = captured;
  output_.send(screenCaptureLine(captured));
}

}  // namespace tovrin
