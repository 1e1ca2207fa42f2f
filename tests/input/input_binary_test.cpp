// The input, permission and diagnostics commands through the real helper.

#include "tests/support/helper_process.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

namespace tovrin::testing {
namespace {

using nlohmann::ordered_json;

// Lines the helper sends on its own (the start-up checks, a desktop's events); the
// replies under test are read around them.
bool isEvent(const std::string& line) {
  static const std::regex event(
      R"re(\{"type":"(screenCapture|frontmostFullscreen|appLaunched|appActivated|)re"
      R"re(appTerminated|spaceChanged|input)".*)re");
  return std::regex_match(line, event);
}

// A started helper whose hello line has been read.
struct Started {
  HelperProcess helper;
  Started() { EXPECT_EQ(helper.readLine(), helloFor(helper.pid())); }

  // The next line that is not an event.
  std::optional<std::string> reply() {
    while (auto line = helper.readLine()) {
      if (!isEvent(*line)) return line;
    }
    return std::nullopt;
  }
  std::vector<std::string> replies(std::size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
      auto line = reply();
      if (!line) break;
      lines.push_back(*line);
    }
    return lines;
  }
};

TEST(InputBinary, DiagNamesTheHelperItsParentAndItsExecutable) {
  Started started;
  started.helper.write("{\"type\":\"diag\",\"id\":9}\n{\"type\":\"diag\",\"id\":-9}\n");
  auto lines = started.replies(2);
  ASSERT_EQ(lines.size(), 2u);

  ordered_json diag = ordered_json::parse(lines[0]);
  std::vector<std::string> keys;
  for (const auto& item : diag.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "id", "pid", "ppid", "responsiblePid",
                                            "responsiblePath", "executablePath", "version"}));
  EXPECT_EQ(diag["type"], "diag");
  EXPECT_EQ(diag["id"], 9);
  EXPECT_EQ(diag["pid"], started.helper.pid());
  EXPECT_EQ(diag["ppid"], ::getpid());
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    // No desktop: nobody answers for the helper.
    EXPECT_TRUE(diag["responsiblePid"].is_null());
    EXPECT_TRUE(diag["responsiblePath"].is_null());
  } else if (!diag["responsiblePid"].is_null()) {
    EXPECT_GT(diag["responsiblePid"].get<int>(), 0);
  } else {
    EXPECT_TRUE(diag["responsiblePath"].is_null());  // never a path without a pid
  }
  EXPECT_EQ(diag["executablePath"], std::filesystem::canonical(TOVRIN_HELPER_PATH).string());
  EXPECT_EQ(diag["version"], 8);

  EXPECT_TRUE(lines[1].starts_with(R"({"type":"diag","id":-9,"pid":)")) << lines[1];
}

TEST(InputBinary, InputAccessAnswersEachIdFromItsQueue) {
  Started started;
  started.helper.write(
      "{\"type\":\"inputAccess\",\"id\":7}\n{\"type\":\"inputAccess\",\"id\":-3}\n"
      "{\"type\":\"ping\",\"id\":1}\n");
  auto lines = started.replies(3);
  ASSERT_EQ(lines.size(), 3u);
  // The replies come from a concurrent queue: in any order, but each whole.
  std::sort(lines.begin(), lines.end());
  const std::string flags =
      R"("listen":(true|false),"post":(true|false),"accessibility":(true|false)\})";
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\{"type":"inputAccess","id":-3,)" + flags)))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\{"type":"inputAccess","id":7,)" + flags)))
      << lines[1];
  EXPECT_EQ(lines[2], R"({"type":"pong","id":1})");
}

TEST(InputBinary, SetInputCountingNeverAnswersButRejectsABadOn) {
  Started started;
  started.helper.write(
      "{\"type\":\"setInputCounting\",\"on\":true}\n"
      "{\"type\":\"setInputCounting\",\"on\":true,\"id\":4}\n"
      "{\"type\":\"setInputCounting\",\"on\":false}\n"
      "{\"type\":\"setInputCounting\",\"on\":false}\n"
      "{\"type\":\"ping\",\"id\":2}\n");
  EXPECT_EQ(started.reply(), R"({"type":"pong","id":2})");

  struct Case {
    const char* command;
    const char* id;
  } cases[] = {
      {R"({"type":"setInputCounting","on":1,"id":3})", "3"},
      {R"({"type":"setInputCounting","on":"true","id":-2})", "-2"},
      {R"({"type":"setInputCounting","on":null})", "null"},
      {R"({"type":"setInputCounting"})", "null"},
  };
  for (const Case& c : cases) {
    started.helper.write(std::string(c.command) + "\n");
    EXPECT_EQ(started.reply(),
              std::string(R"({"type":"error","id":)") + c.id +
                  R"(,"message":"setInputCounting: \"on\" must be true or false"})")
        << c.command;
  }
}

TEST(InputBinary, QuitWhileCountingExitsCleanlyAndSilently) {
  Started started;
  started.helper.write("{\"type\":\"setInputCounting\",\"on\":true}\n");
  ::usleep(150'000);  // several ticks
  started.helper.write("{\"type\":\"quit\"}\n{\"type\":\"ping\",\"id\":5}\n");
  // No reply to quit, none to the ping after it: at most events before the end.
  std::vector<std::string> rest;
  while (auto line = started.helper.readLine()) rest.push_back(*line);
  for (const std::string& line : rest) EXPECT_TRUE(isEvent(line)) << line;
  EXPECT_EQ(started.helper.waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
