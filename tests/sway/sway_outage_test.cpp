// The real helper on a headless sway of its own that stops answering or is started
// again: the host's commands are answered meanwhile, and the helper finds the new sway.

#include "tests/support/helper_lines.h"
#include "tests/sway/sway_helper_options.h"
#include "tests/sway/sway_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// The line answering `command` (which carries id `id`), and how long it took.
std::pair<json, double> timedAnswer(HelperLines& helper, const std::string& command, int id) {
  auto start = std::chrono::steady_clock::now();
  helper.process().write(command + "\n");
  json line = helper.waitFor(
      [id](const json& l) { return l.contains("id") && l["id"] == id && l["type"] != "hello"; },
      10.0);
  return {line, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

json snapshot(HelperLines& helper, int id) {
  return timedAnswer(helper, R"({"type":"snapshot","id":)" + std::to_string(id) + "}", id).first;
}

bool lists(const json& snapshot, pid_t pid) {
  if (!snapshot.is_object() || snapshot["type"] != "snapshot") return false;
  return std::any_of(snapshot["windows"].begin(), snapshot["windows"].end(),
                     [pid](const json& window) { return window["pid"] == pid; });
}

TEST(SwayOutage, CommandsAreAnsweredWhileTheStoppedSwayIsTriedAgain) {
  SwaySession sway;  // its own, since it is stopped
  HelperOptions options = onSway(sway);
  options.arguments = {"--resync-ms=300"};
  HelperLines helper(options);
  int id = 0;
  ASSERT_EQ(snapshot(helper, ++id)["type"], "snapshot");

  sway.pause();
  // The first command after the stop waits its bounded time and finds sway gone.
  EXPECT_EQ(snapshot(helper, ++id)["type"], "error");
  // Several reconnection attempts fall in these seconds; none may hold a command up.
  double slowest = 0;
  auto stopped = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - stopped < std::chrono::seconds(4)) {
    ++id;
    const std::string command = id % 2 == 0
                                    ? R"({"type":"ping","id":)" + std::to_string(id) + "}"
                                    : R"({"type":"snapshot","id":)" + std::to_string(id) + "}";
    auto [line, seconds] = timedAnswer(helper, command, id);
    ASSERT_FALSE(line.is_null()) << "no answer to " << command;
    ASSERT_LT(seconds, 1.0) << command << " waited on the stopped sway";
    slowest = std::max(slowest, seconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::printf("slowest answer while sway was stopped: %.1f ms\n", slowest * 1000);

  sway.resume();
  json after;
  for (int attempt = 0; attempt < 100 && after["type"] != "snapshot"; ++attempt) {
    after = snapshot(helper, ++id);
    if (after["type"] != "snapshot") std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(after["type"], "snapshot") << after.dump();
}

TEST(SwayOutage, ARestartedSwayIsFoundOnItsNewSocket) {
  SwaySession sway;  // its own, since it is killed
  // The helper runs as the user sway runs as, in sway's runtime folder, the way a
  // session starts it; SWAYSOCK names the first sway's socket.
  HelperOptions options = onSway(sway, {"XDG_RUNTIME_DIR=" + sway.runtimeDir()});
  options.arguments = {"--resync-ms=300"};
  asCompositorUser(options, sway);
  HelperLines helper(options);
  int id = 0;
  ASSERT_EQ(snapshot(helper, ++id)["type"], "snapshot");

  const std::string first = sway.ipcSocket();
  sway.restart();
  ASSERT_NE(sway.ipcSocket(), first);
  auto client = sway.waylandClient();
  ASSERT_EQ(client->command("map n 300 200 org.tovrin.New"), "ok");
  json found;
  for (int attempt = 0; attempt < 100 && !lists(found, client->pid()); ++attempt) {
    found = snapshot(helper, ++id);
    if (!lists(found, client->pid())) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(lists(found, client->pid())) << found.dump();
}

}  // namespace
}  // namespace tovrin::testing
