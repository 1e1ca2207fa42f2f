// The real helper on a headless sway that goes away for a while or is fed what a
// client can put in its tree: the helper sees the desktop again as soon as it can.

#include "tests/support/eventually.h"
#include "tests/support/helper_lines.h"
#include "tests/sway/sway_helper_options.h"
#include "tests/sway/sway_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// A snapshot or the failure answer, whichever comes for `id`.
json snapshotOrError(HelperLines& helper, int id) {
  std::string text = R"({"type":"snapshot","id":)" + std::to_string(id) + "}";
  helper.process().write(text + "\n");
  return helper.waitFor(
      [id](const json& line) {
        return (line["type"] == "snapshot" || line["type"] == "error") && line["id"] == id;
      },
      10.0);
}

TEST(SwayRecovery, AStoppedCompositorIsSeenAgainOnTheResynchronisationSchedule) {
  SwaySession sway;  // its own, since it is stopped
  HelperOptions options = onSway(sway);
  options.arguments = {"--resync-ms=1000"};
  HelperLines helper(options);
  int id = 0;
  ASSERT_EQ(snapshotOrError(helper, ++id)["type"], "snapshot");

  // Stopped for 2 s while the host keeps asking: the helper takes it as gone.
  sway.pause();
  auto stopped = std::chrono::steady_clock::now();
  json during;
  while (std::chrono::steady_clock::now() - stopped < std::chrono::seconds(2)) {
    during = snapshotOrError(helper, ++id);
  }
  EXPECT_EQ(during["type"], "error");
  sway.resume();
  auto resumed = std::chrono::steady_clock::now();
  json after;
  eventually(
      [&] {
        after = snapshotOrError(helper, ++id);
        return after["type"] == "snapshot";
      },
      20.0, 0.1);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
  std::printf("windows again %.2f s after sway went on (--resync-ms=1000)\n", seconds);
  EXPECT_EQ(after["type"], "snapshot") << after.dump();
  json displays = helper.request(R"({"type":"displays","id":100000})", "displays");
  EXPECT_EQ(displays["displays"].size(), 2u);
}

// Sway copies a client's app id into its tree as the client gave it, UTF-8 or not.
TEST(SwayRecovery, AnAppIdThatIsNotUTF8BlindsNothing) {
  SwaySession& sway = sharedSway();
  ASSERT_TRUE(sway.command("focus output HEADLESS-1"));
  ASSERT_TRUE(sway.command("workspace 23"));
  auto good = sway.waylandClient();
  auto bad = sway.waylandClient();
  ASSERT_EQ(good->command("map g 300 200 org.tovrin.Good"), "ok");
  ASSERT_EQ(bad->command("map b 300 200 bad\xff\xfeid"), "ok");
  HelperLines helper(onSway(sway));
  json snapshot = snapshotOrError(helper, 1);
  ASSERT_EQ(snapshot["type"], "snapshot") << snapshot.dump();
  int listed = 0;
  for (const json& window : snapshot["windows"]) {
    if (window["pid"] == good->pid() || window["pid"] == bad->pid()) ++listed;
  }
  EXPECT_EQ(listed, 2);
  json frontmost = helper.request(R"({"type":"frontmost","id":2})", "frontmost");
  EXPECT_EQ(frontmost["pid"], bad->pid());
  EXPECT_EQ(frontmost["appName"], "bad\uFFFD\uFFFDid");
}

}  // namespace
}  // namespace tovrin::testing
