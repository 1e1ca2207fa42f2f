// Choosing a backend: the table in-process with probes of its own, and TOVRIN_BACKEND
// through the real binary.

#include "helper/app/backend_table.h"
#include "tests/support/helper_process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace tovrin::testing {
namespace {

using platform::Backend;
using platform::BackendEntry;
using platform::BackendStart;

// The probes take no arguments, so their answers and the shared call count live here. Each case
// must set all three before it chooses.
bool firstAnswers = false;
bool secondAnswers = false;
int probes = 0;

bool probeFirst() {
  ++probes;
  return firstAnswers;
}
bool probeSecond() {
  ++probes;
  return secondAnswers;
}
// The last entry is never asked: it is what is left.
bool probeLast() {
  // Records a failure without ending the test, so the case's own expectations are still checked.
  ADD_FAILURE() << "the last entry was probed";
  return false;
}
void fillNothing(Backend&, const BackendStart&) {}

constexpr BackendEntry table[] = {
    {"first", probeFirst, fillNothing, "the first desktop"},
    {"second", probeSecond, fillNothing, "the second desktop"},
    {"none", probeLast, fillNothing, ""},
};

TEST(BackendTable, FirstAnsweringProbeWinsUnlessANameForcesOne) {
  struct Case {
    bool first, second;
    std::string requested, chosen;
    int probes;
    bool diagnosed;
  } cases[] = {
      {true, true, "", "first", 1, false},
      {false, true, "", "second", 2, false},
      {false, false, "", "none", 2, false},
      // A known name is taken even when its probe fails, which is then said.
      {false, false, "second", "second", 1, true},
      {false, true, "second", "second", 1, false},
      {true, true, "none", "none", 0, false},
      // An unknown name: the automatic choice, and one diagnostic.
      {false, true, "sway", "second", 2, true},
      {false, false, "First", "none", 2, true},
  };
  for (const Case& c : cases) {
    firstAnswers = c.first;
    secondAnswers = c.second;
    probes = 0;
    std::string diagnostic;
    const BackendEntry& chosen = chooseBackend(table, c.requested, diagnostic);
    EXPECT_EQ(chosen.name, c.chosen) << c.requested;
    EXPECT_EQ(probes, c.probes) << c.requested;
    EXPECT_EQ(diagnostic.empty(), !c.diagnosed) << c.requested << ": " << diagnostic;
  }
}

TEST(BackendTable, AForcedBackendWhoseDesktopDoesNotAnswerSaysWhatItNeeds) {
  firstAnswers = false;
  std::string diagnostic;
  chooseBackend(table, "first", diagnostic);
  EXPECT_EQ(diagnostic,
            "TOVRIN_BACKEND=first: its desktop does not answer (first needs the first desktop); "
            "answering as without a desktop until it does");
}

// Compares the whole text, so the known names must appear in table order and the rejected one in
// quotes.
TEST(BackendTable, UnknownNameIsNamedInTheDiagnosticWithTheKnownOnes) {
  std::string diagnostic;
  chooseBackend(table, "wayland", diagnostic);
  EXPECT_EQ(diagnostic,
            "TOVRIN_BACKEND names no backend of this build (first, second, none): "
            "\"wayland\"; choosing one");
}

TEST(BackendTable, NoDesktopBackendIsBuiltInAndLast) {
  // Fatal on failure, because calling back() on an empty table would be undefined.
  ASSERT_FALSE(backendTable().empty());
  EXPECT_EQ(std::string(backendTable().back().name), "none");
}

HelperOptions withEnvironment(std::vector<std::string> environment) {
  HelperOptions options;
  options.environment = std::move(environment);
  return options;
}

// The newline ends the command; pong has none because the line read back is compared without it.
std::string ping(int id) {
  return R"({"type":"ping","id":)" + std::to_string(id) + "}\n";
}
std::string pong(int id) {
  return R"({"type":"pong","id":)" + std::to_string(id) + "}";
}

TEST(BackendChoice, UnknownBackendIsOneStartupDiagnosticAndTheHelperRuns) {
  // The name ends in the byte 0xFF, which cannot occur in valid UTF-8, to see how the diagnostic
  // prints it.
  HelperProcess helper(withEnvironment({"DISPLAY=", "TOVRIN_BACKEND=bogus\xff"}));
  EXPECT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.write(ping(1));
  EXPECT_EQ(helper.readReply(), pong(1));
  helper.closeStdin();
  const std::string diagnostics = helper.readStderr();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(diagnostics.rfind("tovrin-helper: TOVRIN_BACKEND names no backend of this build (", 0),
            0u)
      << diagnostics;
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, standing where the bad byte
  // was.
  EXPECT_NE(diagnostics.find("): \"bogus\xEF\xBF\xBD\"; choosing one\n"), std::string::npos)
      << diagnostics;
  // The first newline is also the last character, which proves there is exactly one line.
  EXPECT_EQ(diagnostics.find('\n'), diagnostics.size() - 1) << diagnostics;
  EXPECT_EQ(helper.waitForExit(), 0);
}

TEST(BackendChoice, NamedBackendStartsQuietly) {
  HelperProcess helper(withEnvironment({"DISPLAY=", "TOVRIN_BACKEND=none"}));
  EXPECT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.write("{\"type\":\"snapshot\",\"id\":2}\n");
  // The "none" backend gives no window list, so the request gets the poller's error line under its
  // own id.
  EXPECT_EQ(helper.readReply(), R"({"type":"error","id":2,"message":"window list unavailable"})");
  helper.closeStdin();
  // Empty stderr shows that a known name causes no startup diagnostic.
  EXPECT_EQ(helper.readStderr(), "");
  EXPECT_EQ(helper.waitForExit(), 0);
}

TEST(BackendChoice, AForcedBackendWithoutItsDesktopSaysSoInOneLine) {
  const auto built = backendTable();
  if (std::none_of(built.begin(), built.end(),
                   [](const BackendEntry& entry) { return entry.name == std::string("x11"); })) {
    GTEST_SKIP() << "built without the X11 backend";
  }
  HelperProcess helper(withEnvironment({"DISPLAY", "TOVRIN_BACKEND=x11"}));
  EXPECT_EQ(helper.readLine(), helloFor(helper.pid()));
  helper.write(ping(1));
  EXPECT_EQ(helper.readReply(), pong(1));
  helper.closeStdin();
  EXPECT_EQ(helper.readStderr(),
            "tovrin-helper: TOVRIN_BACKEND=x11: its desktop does not answer (x11 needs DISPLAY); "
            "answering as without a desktop until it does\n");
  EXPECT_EQ(helper.waitForExit(), 0);
}

}  // namespace
}  // namespace tovrin::testing
