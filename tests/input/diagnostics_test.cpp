#include "helper/input/diag_line.h"
#include "helper/input/input_access_line.h"
#include "helper/input/input_access_reply.h"
#include "helper/process/executable_path.h"

#include "tests/fakes/fake_permissions.h"
#include "tests/fakes/fake_process_info.h"
#include "tests/input/line_sink_recorder.h"
#include "tests/support/manual_loop.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

namespace tovrin::testing {
namespace {

TEST(InputAccessLine, AsksEachPermissionOnceInKeyOrder) {
  struct Case {
    std::int64_t id;
    bool granted;
    const char* line;
  } cases[] = {
      {7, true, R"({"type":"inputAccess","id":7,"listen":true,"post":true,"accessibility":true})"},
      {7, false,
       R"({"type":"inputAccess","id":7,"listen":false,"post":false,"accessibility":false})"},
      {-12, false,
       R"({"type":"inputAccess","id":-12,"listen":false,"post":false,"accessibility":false})"},
  };
  for (const Case& c : cases) {
    FakePermissions permissions;
    permissions.listen = permissions.post = permissions.accessibility = c.granted;
    EXPECT_EQ(inputAccessLine(c.id, readPermissions(permissions)), c.line);
    EXPECT_EQ(permissions.asked, (std::vector<std::string>{"listen", "post", "accessibility"}));
  }
  FakePermissions onlyPost;
  onlyPost.post = true;
  EXPECT_EQ(inputAccessLine(1, readPermissions(onlyPost)),
            R"({"type":"inputAccess","id":1,"listen":false,"post":true,"accessibility":false})");
}

std::string accessLine(std::int64_t id, bool granted) {
  const char* value = granted ? "true" : "false";
  return R"({"type":"inputAccess","id":)" + std::to_string(id) + R"(,"listen":)" + value +
         R"(,"post":)" + value + R"(,"accessibility":)" + value + "}";
}

// Permissions whose last query lets the test act while the reading is under way.
class SteppedPermissions final : public platform::Permissions {
 public:
  std::function<void()> duringReading;
  bool granted = false;
  int readings = 0;
  bool preflightListenEventAccess() override { return granted; }
  bool preflightPostEventAccess() override { return granted; }
  bool isProcessTrusted() override {
    ++readings;
    if (auto step = std::exchange(duringReading, nullptr)) step();
    return granted;
  }
};

class InputAccessRepliesTest : public ::testing::Test {
 protected:
  ManualClock clock;
  ManualDispatch dispatch{clock};
  OnFirstUse<platform::Queue> queue{[this] {
    return dispatch.makeConcurrentQueue(std::string(permissionQueueLabel),
                                        platform::QualityOfService::utility);
  }};
  SteppedPermissions permissions;
  InputLineRecorder output;
  InputAccessReplies replies{queue, permissions, output};
};

TEST_F(InputAccessRepliesTest, IsSentFromThePermissionQueueLater) {
  replies.request(3);
  EXPECT_EQ(output.count(), 0u);  // the dispatcher returns before anything is asked
  EXPECT_EQ(permissions.readings, 0);
  dispatch.runUntilIdle();
  EXPECT_EQ(output.take(), std::vector<std::string>{accessLine(3, false)});
  EXPECT_EQ(dispatch.queueLabels(), std::vector<std::string>{"tovrin-helper.permissions"});
}

// Requests queued behind a reading, or made while it runs, share it; the first after
// its answer gets a reading of its own, which sees what changed.
TEST_F(InputAccessRepliesTest, RequestsWhileAReadingIsUnderWayShareIt) {
  const std::int64_t ids[] = {5, 6, 7, 9, -3, 9};
  for (std::int64_t id : ids) replies.request(id);
  permissions.duringReading = [this] {
    replies.request(10);
    replies.request(11);
  };
  dispatch.runUntilIdle();
  EXPECT_EQ(permissions.readings, 1);
  std::vector<std::string> expected;
  for (std::int64_t id : {5, 6, 7, 9, -3, 9, 10, 11}) expected.push_back(accessLine(id, false));
  EXPECT_EQ(output.take(), expected);

  permissions.granted = true;
  replies.request(12);
  dispatch.runUntilIdle();
  EXPECT_EQ(permissions.readings, 2);
  EXPECT_EQ(output.take(), std::vector<std::string>{accessLine(12, true)});
}

// What "quit" waits for: a reply to every request made so far. A reading that has not
// come back by the deadline ends the wait, not the reply.
TEST_F(InputAccessRepliesTest, AwaitAnsweredHoldsUntilEveryReplyIsSentOrTheDeadline) {
  using std::chrono::steady_clock;
  EXPECT_TRUE(replies.awaitAnswered(steady_clock::now()));  // nothing asked yet
  replies.request(1);
  replies.request(2);
  EXPECT_FALSE(replies.awaitAnswered(steady_clock::now() + std::chrono::milliseconds(20)));
  dispatch.runUntilIdle();
  EXPECT_TRUE(replies.awaitAnswered(steady_clock::now()));
  EXPECT_EQ(output.count(), 2u);
}

TEST(IdRuns, KeepsEveryIdInOrderAtTheExtremes) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const std::vector<std::int64_t> ids = {min, min + 1, max - 1, max, 0, 1, 2, 2, 1, -1, 0};
  IdRuns runs;
  for (std::int64_t id : ids) runs.add(id);
  std::vector<std::int64_t> seen;
  runs.forEach([&](std::int64_t id) { seen.push_back(id); });
  EXPECT_EQ(seen, ids);
}

TEST(ExecutablePath, IsExactlyTheReportedBytesRepairedAsUTF8) {
  FakeProcessInfo process;
  process.paths[1] = "/Applications/Tovrin.app/Contents/MacOS/Tovrin";
  process.paths[2] = "/Applications/Tovrin.app";
  // The reported length wins over the text: five bytes of "/Applications/Tovrin.app" are "/Appl".
  process.reportedLengths[2] = 5;  // only the first five bytes count
  // C3 A9 is a valid two-byte character and stays. FF and FE are each invalid, so each becomes its
  // own EF BF BD.
  process.paths[3] = "/tmp/caf\xC3\xA9/\xFF\xFEhelper";
  process.paths[4] = std::string(5000, 'a');
  // A length beyond the buffer must not be believed: the result is cut to 4096 bytes, not read on
  // to 5000.
  process.reportedLengths[4] = 5000;  // more than the buffer it was given
  process.paths[5] = "/tmp/x";
  process.reportedLengths[5] = -1;

  EXPECT_EQ(executablePath(process, 1), "/Applications/Tovrin.app/Contents/MacOS/Tovrin");
  EXPECT_EQ(executablePath(process, 2), "/Appl");
  EXPECT_EQ(executablePath(process, 3), "/tmp/caf\xC3\xA9/\xEF\xBF\xBD\xEF\xBF\xBDhelper");
  EXPECT_EQ(executablePath(process, 4), std::string(4096, 'a'));
  EXPECT_EQ(executablePath(process, 5), std::nullopt);
  EXPECT_EQ(executablePath(process, 6), std::nullopt);  // no such process
}

std::int32_t noResponsible(std::int32_t) {
  return 0;
}
std::int32_t failedQuery(std::int32_t) {
  return -1;
}
// Answers only for pid 500, the helper's own pid in these tests, so asking about the wrong process
// would give 0 and a null in the reply.
std::int32_t launchedBy900(std::int32_t pid) {
  return pid == 500 ? 900 : 0;
}

TEST(DiagLine, WritesAllEightKeysWithNullsWhereThereIsNoAnswer) {
  // A missing function, an answer of 0 and an answer of -1 all have to read as null; only a
  // positive pid is reported.
  struct Case {
    const char* name;
    platform::ResponsiblePidFunction function;
    bool responsibleHasPath;
    const char* line;
  } cases[] = {
      {"no function", nullptr, false,
       R"({"type":"diag","id":-4,"pid":500,"ppid":400,"responsiblePid":null,)"
       R"("responsiblePath":null,"executablePath":"/opt/tovrin/TovrinHelper","version":8})"},
      {"answers 0", noResponsible, false,
       R"({"type":"diag","id":-4,"pid":500,"ppid":400,"responsiblePid":null,)"
       R"("responsiblePath":null,"executablePath":"/opt/tovrin/TovrinHelper","version":8})"},
      {"answers -1", failedQuery, false,
       R"({"type":"diag","id":-4,"pid":500,"ppid":400,"responsiblePid":null,)"
       R"("responsiblePath":null,"executablePath":"/opt/tovrin/TovrinHelper","version":8})"},
      {"responsible gone", launchedBy900, false,
       R"({"type":"diag","id":-4,"pid":500,"ppid":400,"responsiblePid":900,)"
       R"("responsiblePath":null,"executablePath":"/opt/tovrin/TovrinHelper","version":8})"},
      {"responsible", launchedBy900, true,
       R"({"type":"diag","id":-4,"pid":500,"ppid":400,"responsiblePid":900,)"
       R"("responsiblePath":"/Applications/Tovrin.app","executablePath":)"
       R"("/opt/tovrin/TovrinHelper","version":8})"},
  };
  for (const Case& c : cases) {
    FakeProcessInfo process;
    process.paths[500] = "/opt/tovrin/TovrinHelper";
    // Without this entry pid 900 has no path, as when that process has already ended: its pid is
    // still reported, with a null path.
    if (c.responsibleHasPath) process.paths[900] = "/Applications/Tovrin.app";
    process.responsible = c.function;
    // A lookup keeps the function it found first, so each case needs its own.
    ResponsiblePidLookup responsible(process);
    EXPECT_EQ(diagLine(-4, process, responsible), c.line) << c.name;
    // The responsible path is only asked for when there is a responsible process.
    const bool askedFor900 = std::count(process.asked.begin(), process.asked.end(), "path 900");
    EXPECT_EQ(askedFor900, c.function == launchedBy900) << c.name;
  }
}

TEST(DiagLine, EscapesPathsAndReportsAFailedOwnPathAsNull) {
  FakeProcessInfo process;
  // The newline matters most: written raw it would split the reply, which has to stay on one line.
  process.paths[500] = "/tmp/a \"quoted\"\\dir\n/TovrinHelper";
  ResponsiblePidLookup responsible(process);
  const std::string line = diagLine(1, process, responsible);
  // Parsed back instead of compared as text, so that the test holds for any valid way of escaping.
  EXPECT_EQ(nlohmann::json::parse(line)["executablePath"], process.paths[500]);

  // The helper's own path is now unknown; the reply must still be written, with null in its place.
  process.paths.clear();
  EXPECT_TRUE(nlohmann::json::parse(diagLine(2, process, responsible))["executablePath"].is_null());
}

// A missing function is remembered like a found one. The second question comes after the function
// has appeared and still gets nothing, and the count stays at 1.
TEST(ResponsiblePidLookup, LooksTheFunctionUpOnceEvenWhenMissing) {
  FakeProcessInfo process;
  ResponsiblePidLookup responsible(process);
  EXPECT_EQ(responsible.responsibleFor(500), std::nullopt);
  process.responsible = launchedBy900;  // appearing later changes nothing: never retried
  EXPECT_EQ(responsible.responsibleFor(500), std::nullopt);
  EXPECT_EQ(process.lookups, 1);
}

// Four threads race for the first use. Each must get 900, so a thread that arrives during the
// lookup has to wait for its result and not take it as missing.
TEST(ResponsiblePidLookup, FirstUseFromManyThreadsLooksUpOnce) {
  FakeProcessInfo process;
  process.responsible = launchedBy900;
  ResponsiblePidLookup responsible(process);
  // Atomic because the threads may count at the same moment.
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (responsible.responsibleFor(500) == 900) ++answered;
    });
  }
  // Joining first makes the plain read of process.lookups below free of races.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answered, 4);
  EXPECT_EQ(process.lookups, 1);
}

}  // namespace
}  // namespace tovrin::testing
