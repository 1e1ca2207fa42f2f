// The helper as the host sees it: the real binary on pipes, speaking the protocol.

#include "tests/support/helper_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace tovrin::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string notObject =
    R"({"type":"error","id":null,"message":"malformed command: not a JSON object"})";
const std::string tooLong =
    R"({"type":"error","id":null,"message":"command longer than 65536 bytes; discarded"})";

std::string ping(long id) {
  return R"({"type":"ping","id":)" + std::to_string(id) + "}\n";
}
std::string pong(long id) {
  return R"({"type":"pong","id":)" + std::to_string(id) + "}";
}

// A ping of exactly `bytes` bytes before its newline.
std::string paddedPing(std::size_t bytes) {
  std::string head = R"({"type":"ping","id":1,"pad":")";
  return head + std::string(bytes - head.size() - 2, 'p') + "\"}";
}

// The frame's behaviour does not depend on a desktop: no display, so the helper's
// own events are only those of its start.
HelperOptions frame() {
  HelperOptions options;
  options.environment = {"DISPLAY="};
  return options;
}

HelperOptions withArguments(std::vector<std::string> arguments) {
  HelperOptions options = frame();
  options.arguments = std::move(arguments);
  return options;
}

HelperOptions withParent(HelperParent parent) {
  HelperOptions options = frame();
  options.parent = parent;
  return options;
}

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Writes the input, then a marker ping; returns every reply that came before the pong
// of the marker, so anything extra or missing shows. Events are passed over.
Lines converse(HelperProcess& helper, const std::string& input) {
  static long marker = 900000;
  ++marker;
  helper.write(input);
  Lines lines;
  if (!helper.roundTrip(marker, &lines)) ADD_FAILURE() << "no answer to the marker ping";
  std::erase_if(lines, [](const std::string& line) { return isEventLine(line); });
  return lines;
}

// Writes pings without reading any answer until the helper stops reading: its standard
// output is full and the reader has no more room. Returns the bytes written.
std::size_t floodUntilTheReaderStops(HelperProcess& helper) {
  std::string pings;
  for (long i = 0; pings.size() < (8u << 20); ++i) pings += ping(i);
  const int fd = helper.stdinFd();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  while (written < pings.size()) {
    ssize_t n = ::write(fd, pings.data() + written, pings.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    pollfd entry{fd, POLLOUT, 0};
    if (::poll(&entry, 1, 1000) == 0) break;  // no room for a whole second: stopped
  }
  return written;
}

// Waits until the helper's standard output pipe holds at least `bytes` unread bytes.
bool outputHolds(HelperProcess& helper, int bytes, double timeoutSeconds = 10.0) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    int queued = 0;
    if (ioctl(helper.stdoutFd(), FIONREAD, &queued) == 0 && queued >= bytes) return true;
    sleepMs(10);
  }
  return false;
}

class Helper : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(helper.readLine(), helloFor(helper.pid())); }
  HelperProcess helper{frame()};
};

TEST(HelperStart, HelloFirstWithItsPidAndNothingOnStandardError) {
  HelperProcess helper(frame());
  EXPECT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.closeStdin();
  while (auto line = helper.readLine()) EXPECT_TRUE(isEventLine(*line)) << *line;
  EXPECT_EQ(helper.readStderr(), "");
  EXPECT_EQ(helper.waitForExit(), 0);
}

TEST(HelperStart, VersionIsPrintedAloneWithoutHelloOrDiagnostics) {
  HelperProcess helper(withArguments({"-x", "--version", "--bogus=1"}));
  EXPECT_EQ(helper.readLine(), "tovrin-helper protocol 8");
  EXPECT_TRUE(helper.expectEndOfOutput());
  EXPECT_EQ(helper.readStderr(), "");
  EXPECT_EQ(helper.waitForExit(), 0);
}

// The manual page as text: roff's font changes dropped and its escaped hyphens plain.
std::string manualPageText() {
  std::ifstream file(TOVRIN_SOURCE_DIR "/docs/TovrinHelper.1");
  std::stringstream roff;
  roff << file.rdbuf();
  std::string text = std::regex_replace(roff.str(), std::regex(R"(\\f[BIR])"), "");
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST(HelperStart, HelpPrintsTheUsageAloneAndTheManualPageHasEveryOption) {
  HelperProcess helper(withArguments({"--bogus=1", "--help", "--version"}));
  std::vector<std::string> usage;
  while (auto line = helper.readLine()) usage.push_back(*line);
  EXPECT_EQ(helper.readStderr(), "");
  EXPECT_EQ(helper.waitForExit(), 0);
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage[0], "usage: TovrinHelper [--name=value ...]");

  // Each option's line and the lines that explain it, as the page must have them.
  const std::string page = manualPageText();
  std::size_t options = 0;
  for (std::size_t i = 0; i < usage.size(); ++i) {
    if (!usage[i].starts_with("  --")) continue;
    ++options;
    const std::string optionLine = std::string("\n").append(usage[i], 2) + "\n";
    EXPECT_NE(page.find(optionLine), std::string::npos) << usage[i];
    for (std::size_t j = i + 1; j < usage.size() && usage[j].starts_with("      "); ++j) {
      EXPECT_NE(page.find(usage[j].substr(6)), std::string::npos) << usage[j];
    }
  }
  EXPECT_GT(options, 0u);
  // And the page's options are all the helper's.
  const std::size_t begin = page.find(".SH OPTIONS");
  std::istringstream lines(page.substr(begin, page.find(".SH ENVIRONMENT") - begin));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("--")) continue;
    EXPECT_NE(std::find(usage.begin(), usage.end(), "  " + line), usage.end()) << line;
  }
}

TEST(HelperStart, DiagnosticsGoToStandardErrorAndTheHelperRuns) {
  HelperProcess helper(withArguments(
      {"--input-hz=0", "--bogus=1", "-v", "--version=1", "--input-hz=60", "--resync-ms", "250"}));
  EXPECT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.write(ping(1));
  EXPECT_EQ(helper.readReply(), pong(1));
  helper.closeStdin();
  EXPECT_EQ(helper.readStderr(),
            "tovrin-helper: ignoring invalid --input-hz value\n"
            "tovrin-helper: ignoring unknown option --bogus\n"
            "tovrin-helper: ignoring unknown argument -v\n"
            "tovrin-helper: ignoring unknown option --version\n"
            "tovrin-helper: ignoring unknown argument --resync-ms\n"
            "tovrin-helper: ignoring unknown argument 250\n");
  EXPECT_EQ(helper.waitForExit(), 0);
}

TEST_F(Helper, EachBadLineGetsExactlyOneErrorWithItsId) {
  const std::pair<std::string, std::string> cases[] = {
      {"[1,2]", notObject},
      {"\"ping\"", notObject},
      {"{\"type\":", notObject},
      {R"({"id":5})", R"({"type":"error","id":5,"message":"malformed command: missing \"type\""})"},
      {R"({"id":5.5})",
       R"({"type":"error","id":null,"message":"malformed command: missing \"type\""})"},
      {R"({"type":"ping"})",
       R"({"type":"error","id":null,"message":"ping: missing or non-integer \"id\""})"},
      {R"({"type":"ping","id":"1"})",
       R"({"type":"error","id":null,"message":"ping: missing or non-integer \"id\""})"},
      {R"({"type":"Ping","id":1})",
       R"({"type":"error","id":1,"message":"unknown command type \"Ping\""})"},
      {R"({"type":")" + std::string(100, 'T') + R"(","id":2})",
       R"({"type":"error","id":2,"message":"unknown command type \")" + std::string(64, 'T') +
           "\u2026\\\"\"}"},
      {R"({"type":"setPollRate","hz":-1,"id":3})",
       R"({"type":"error","id":3,"message":"setPollRate: \"hz\" must be a number >= 0"})"},
      {R"({"type":"setPollRate","hz":"2"})",
       R"({"type":"error","id":null,"message":"setPollRate: \"hz\" must be a number >= 0"})"},
      {R"({"type":"setPollRate","hz":1e400})",
       R"({"type":"error","id":null,"message":"setPollRate: \"hz\" must be a number >= 0"})"},
      {R"({"type":"setInputCounting","on":1})",
       R"({"type":"error","id":null,"message":"setInputCounting: \"on\" must be true or false"})"},
      {R"({"type":"appInfo","id":2,"pid":0})",
       R"({"type":"error","id":2,"message":"appInfo: invalid arguments"})"},
      {R"({"type":"appInfo","id":2,"pid":2147483648})",
       R"({"type":"error","id":2,"message":"appInfo: invalid arguments"})"},
      {R"({"type":"setAppIcon","id":3,"colour":"Blue","icon":null})",
       R"({"type":"error","id":3,"message":"setAppIcon: invalid arguments"})"},
      {R"({"type":"setAppIcon","id":3,"colour":"blue","icon":"rel/a.icns"})",
       R"({"type":"error","id":3,"message":"setAppIcon: invalid arguments"})"},
      {R"({"type":"\u0001\"","id":4})",
       R"({"type":"error","id":4,"message":"unknown command type \"\u0001\"\""})"},
      {std::string(65536, '['), notObject},
  };
  for (const auto& [line, error] : cases) {
    EXPECT_EQ(converse(helper, line + "\n"), Lines{error}) << line.substr(0, 100);
  }
}

TEST_F(Helper, PingsAreAnsweredWithTheirIdsInOrder) {
  EXPECT_EQ(converse(helper, ping(7) + ping(0) + ping(-3)), (Lines{pong(7), pong(0), pong(-3)}));
  std::string ten;
  Lines pongs;
  for (int i = 1; i <= 10; ++i) {
    ten += ping(i);
    pongs.push_back(pong(i));
  }
  EXPECT_EQ(converse(helper, ten), pongs);
}

// The replies held for one read leave before a later command's work starts on another
// queue: a queued reply may overtake only the replies of commands after it.
TEST_F(Helper, AQueuedReplyNeverOvertakesTheRepliesOfEarlierCommands) {
  for (long round = 0; round < 10; ++round) {
    const long first = round * 1000;
    std::string input =
        ping(first) + R"({"type":"inputAccess","id":)" + std::to_string(first + 1) + "}\n";
    for (long i = 2; i < 602; ++i) input += ping(first + i);
    const std::string access = R"({"type":"inputAccess","id":)" + std::to_string(first + 1) + ",";
    helper.write(input);
    // The inputAccess reply may come after later pongs: read until both are in.
    Lines replies;
    std::size_t pongAt = SIZE_MAX;
    std::size_t accessAt = SIZE_MAX;
    bool lastPong = false;
    while (!(lastPong && accessAt != SIZE_MAX)) {
      auto line = helper.readReply();
      if (!line) break;
      if (*line == pong(first)) pongAt = replies.size();
      if (line->starts_with(access)) accessAt = replies.size();
      if (*line == pong(first + 601)) lastPong = true;
      replies.push_back(*line);
    }
    ASSERT_EQ(replies.size(), 602u) << "round " << round;
    ASSERT_NE(accessAt, SIZE_MAX) << "round " << round;
    EXPECT_LT(pongAt, accessAt) << "round " << round;
  }
}

TEST_F(Helper, CarriageReturnsBlankLinesAndCommandsSplitAcrossWrites) {
  EXPECT_EQ(converse(helper, "{\"type\":\"ping\",\"id\":1}\r\n\n   \t\n\r\n"), Lines{pong(1)});
  helper.write("{\"type\":\"pi");
  sleepMs(20);
  helper.write("ng\",\"id\"");
  sleepMs(20);
  EXPECT_EQ(converse(helper, ":2}\n"), Lines{pong(2)});
}

TEST_F(Helper, TheLengthLimitAndTheLineAfterAnOverLongOne) {
  EXPECT_EQ(converse(helper, paddedPing(65536) + "\n"), Lines{pong(1)});
  EXPECT_EQ(converse(helper, paddedPing(65537) + "\n"), Lines{tooLong});
  // 200000 bytes in many writes: one error, then the next line as usual.
  const std::string line = paddedPing(200000);
  for (std::size_t at = 0; at < line.size(); at += 5000) {
    helper.write(line.substr(at, 5000));
    if (at % 50000 == 0) sleepMs(5);
  }
  EXPECT_EQ(converse(helper, std::string("\n").append(ping(3))), (Lines{tooLong, pong(3)}));
}

TEST_F(Helper, QuitEndsTheHelperAndTheLinesBehindItAreNotHandled) {
  converse(helper, "");  // past the events of the start
  helper.write("{\"type\":\"quit\"}\n" + ping(1));
  EXPECT_TRUE(helper.expectEndOfOutput());
  EXPECT_EQ(helper.waitForExit(), 0);
}

TEST_F(Helper, EndOfInputDropsAnUnfinishedLastLine) {
  converse(helper, "");
  helper.write(ping(1) + R"({"type":"ping","id":2})");
  helper.closeStdin();
  EXPECT_EQ(helper.readReply(), pong(1));
  EXPECT_TRUE(helper.expectEndOfOutput(1.5));  // the orderly exit, before the fallback
  EXPECT_EQ(helper.waitForExit(), 0);
}

// A host that floods the input without reading, then closes it: the reader is out of
// room, yet it sees the end of input and the grace-period exit ends the helper.
TEST(HelperInput, EndOfInputIsSeenWhileTheReaderWaitsForRoom) {
  HelperOptions options = frame();
  options.stdoutPipeBytes = 4096;
  HelperProcess helper(options);
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  EXPECT_GT(floodUntilTheReaderStops(helper), 1u << 20);
  helper.closeStdin();
  EXPECT_EQ(helper.waitForExit(5.0), 0);  // the grace period is 2 s
}

TEST_F(Helper, AHostThatClosesStandardOutputEndsTheHelper) {
  helper.closeStdout();
  helper.write(ping(1));
  EXPECT_EQ(helper.waitForExit(), 0);
}

TEST(HelperOutput, ANonBlockingStandardOutputReadSlowlyLosesNothing) {
  HelperOptions options = frame();
  options.nonBlockingStdout = true;
  options.stdoutPipeBytes = 4096;
  HelperProcess helper(options);
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  const int count = 3000;  // about 70 kB of answers, many times the pipe
  std::string pings;
  for (int i = 0; i < count; ++i) pings += ping(i);
  helper.write(pings);
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) sleepMs(10);
    ASSERT_EQ(helper.readReply(), pong(i));
  }
  helper.closeStdin();
  EXPECT_TRUE(helper.expectEndOfOutput());
  EXPECT_EQ(helper.waitForExit(), 0);
}

TEST(HelperInput, ANonBlockingStandardInputWithNothingToReadIsNotItsEnd) {
  HelperOptions options = frame();
  options.nonBlockingStdin = true;
  HelperProcess helper(options);
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  sleepMs(100);  // the reader finds nothing to read meanwhile
  EXPECT_EQ(converse(helper, ping(1)), Lines{pong(1)});
  helper.closeStdin();
  while (auto line = helper.readLine()) EXPECT_TRUE(isEventLine(*line)) << *line;
  EXPECT_EQ(helper.waitForExit(), 0);
}

TEST(HelperParentWatch, TheHelperEndsWhenItsParentIsKilled) {
  HelperProcess helper(withParent(HelperParent::killable));
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  converse(helper, "");
  helper.killParent();
  EXPECT_TRUE(helper.expectEndOfOutput());
  EXPECT_EQ(helper.waitForExit(), 0);
}

// The main thread is stuck writing to a full standard output whose reader never reads;
// the parent's death still ends the helper within the grace period.
TEST(HelperParentWatch, AKilledParentEndsTheHelperWhileItsOutputIsStuck) {
  HelperOptions options = withParent(HelperParent::killable);
  options.stdoutPipeBytes = 4096;
  HelperProcess helper(options);
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  converse(helper, "");  // an empty pipe, which the first write of answers fills whole
  std::string pings;
  for (int i = 0; i < 2000; ++i) pings += ping(i);  // 44 kB of answers
  helper.write(pings);
  ASSERT_TRUE(outputHolds(helper, 4096));
  helper.killParent();
  EXPECT_EQ(helper.waitForExit(5.0), 0);  // the grace period is 2 s
}

TEST(HelperParentWatch, WithInitAsParentItRunsUntilItsInputEnds) {
  HelperProcess helper(withParent(HelperParent::orphaned));
  ASSERT_EQ(helper.readLine(), helloFor(helper.pid()));
  sleepMs(200);
  EXPECT_EQ(converse(helper, ping(1)), Lines{pong(1)});
  helper.closeStdin();
  EXPECT_TRUE(helper.expectEndOfOutput());
  EXPECT_EQ(helper.waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
