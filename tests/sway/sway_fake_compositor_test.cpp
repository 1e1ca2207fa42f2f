// The real helper against a fake i3-IPC compositor, for what a real one cannot be made
// to send.

#include "tests/support/eventually.h"
#include "tests/support/helper_lines.h"
#include "tests/sway/fake_i3_compositor.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <string>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;
namespace ipc = platform::sway::ipc;

// One output with one workspace holding one view (id 7, owned by this process) at the
// bottom of `depth` nested containers.
std::string treeNested(int depth) {
  std::string view = R"({"id":7,"type":"con","pid":)" + std::to_string(getpid()) +
                     R"(,"app_id":"org.tovrin.Deep","visible":true,)"
                     R"("rect":{"x":0,"y":0,"width":800,"height":600}})";
  std::string nested;
  nested.reserve(static_cast<std::size_t>(depth) * 40 + view.size());
  for (int i = 0; i < depth; ++i)
    nested += R"({"id":)" + std::to_string(1000 + i) + R"(,"nodes":[)";
  nested += view;
  for (int i = 0; i < depth; ++i) nested += "]}";
  return R"({"id":1,"type":"root","nodes":[{"id":2,"type":"output","name":"FAKE-1",)"
         R"("rect":{"x":0,"y":0,"width":800,"height":600},"current_workspace":"1",)"
         R"("nodes":[{"id":3,"type":"workspace","name":"1",)"
         R"("rect":{"x":0,"y":0,"width":800,"height":600},"nodes":[)" +
         nested + "]}]}]}";
}

HelperOptions onFake(const FakeI3Compositor& fake, std::vector<std::string> arguments = {}) {
  HelperOptions options;
  options.environment = fake.helperEnvironment();
  options.arguments = std::move(arguments);
  return options;
}

TEST(SwayFakeCompositor, ATreeNestedDeeperThanTheStackIsStillRead) {
  for (int depth : {1, 100000}) {
    SCOPED_TRACE(depth);
    std::string tree = treeNested(depth);
    FakeI3Compositor fake(
        [&tree](std::uint32_t type) { return FakeI3Compositor::ordinaryAnswer(type, tree); });
    HelperLines helper(onFake(fake));
    json snapshot = helper.request(R"({"type":"snapshot","id":1})", "snapshot", 20.0);
    ASSERT_EQ(snapshot["windows"].size(), 1u) << snapshot.dump().substr(0, 300);
    EXPECT_EQ(snapshot["windows"][0]["wid"], 7);
    EXPECT_EQ(helper.request(R"({"type":"ping","id":2})", "pong")["id"], 2);
  }
}

// A reply of another type than the request's is the stream out of step: the
// connection is dropped, never read as the answer, and made again on the schedule.
TEST(SwayFakeCompositor, AReplyOfAnotherTypeIsAFailedConnection) {
  std::string tree = treeNested(1);
  FakeI3Compositor fake([&tree](std::uint32_t type) {
    platform::sway::IpcMessage answer = FakeI3Compositor::ordinaryAnswer(type, tree);
    if (type == ipc::getTree) answer.type = ipc::getWorkspaces;
    return answer;
  });
  HelperLines helper(onFake(fake, {"--resync-ms=250"}));
  json answer = helper.request(R"({"type":"snapshot","id":1})", "error");
  EXPECT_EQ(answer["message"], "window list unavailable") << answer.dump();
  eventually([&] { return fake.connections() >= 4; });
  EXPECT_GE(fake.connections(), 4) << "the probe's, and one each resynchronisation";
}

}  // namespace
}  // namespace tovrin::testing
