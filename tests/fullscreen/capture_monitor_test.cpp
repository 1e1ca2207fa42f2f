/*
 * Checks when CaptureMonitor writes a screenCapture line. A test sets the fake window server's
 * flag, calls check() and takes what the recorder got. Because take() empties the recorder, an
 * expectation covers only the checks made since the take before it.
 */
#include "helper/fullscreen/capture_monitor.h"
#include "tests/fakes/fake_window_server.h"
#include "tests/fullscreen/line_recorder.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

using Lines = std::vector<std::string>;
const std::string capturedLine = R"({"type":"screenCapture","value":true})";
const std::string notCapturedLine = R"({"type":"screenCapture","value":false})";

TEST(CaptureMonitor, FirstSampleAlwaysReportsThenOnlyChanges) {
  FakeWindowServer server;
  SkyLight skyLight(server);
  LineRecorder out;
  CaptureMonitor capture(out, skyLight);

  capture.check();
  EXPECT_EQ(out.take(), Lines{notCapturedLine});
  capture.check();
  EXPECT_EQ(out.take(), Lines{});

  server.screenWatched = true;
  // Two checks follow one change. The second must stay silent, so the single take() shows that one
  // line was sent and not two.
  capture.check();
  capture.check();
  EXPECT_EQ(out.take(), Lines{capturedLine});

  // Started and stopped again between two samples: nothing to say.
  server.screenWatched = false;
  server.screenWatched = true;
  capture.check();
  EXPECT_EQ(out.take(), Lines{});

  server.screenWatched = false;
  capture.check();
  EXPECT_EQ(out.take(), Lines{notCapturedLine});
}

TEST(CaptureMonitor, WithoutTheWatcherFunctionReportsFalseOnce) {
  FakeWindowServer server;
  server.hasScreenWatcher = false;
  // The flag is set, but there is no function to read it, so the sample counts as false. The first
  // false is still sent; the second is no change.
  server.screenWatched = true;
  SkyLight skyLight(server);
  LineRecorder out;
  CaptureMonitor capture(out, skyLight);
  capture.check();
  capture.check();
  EXPECT_EQ(out.take(), Lines{notCapturedLine});
}

TEST(CaptureMonitor, FirstSampleWhileCapturedReportsTrue) {
  FakeWindowServer server;
  server.screenWatched = true;
  SkyLight skyLight(server);
  LineRecorder out;
  CaptureMonitor capture(out, skyLight);
  capture.check();
  EXPECT_EQ(out.take(), Lines{capturedLine});
}

}  // namespace
}  // namespace tovrin::testing
