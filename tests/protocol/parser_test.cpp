/*
 * Checks the command parser mostly through tables: a row pairs one line of input with the exact
 * command or error expected, and a loop compares the two and prints the line on a mismatch.
 * Results are compared whole, so an error needs both the right message and the right id, which is
 * absent when the line has no usable one. Further tests cover overflowing numbers, text around the
 * object, deep nesting and the value readers that tell booleans, numbers and integers apart.
 */
#include "helper/protocol/parser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovrin {
namespace {

using namespace commands;

// Wraps an error as a ParsedLine, so that it can stand in the same table as commands.
ParsedLine invalid(std::optional<std::int64_t> id, std::string message) {
  return InvalidLine{id, std::move(message)};
}

struct LineCase {
  std::string line;
  ParsedLine expected;
};

// Used both for text that is not JSON and for JSON that is not an object. It comes without an id
// even if one can be seen in the broken text.
const std::string notObject = "malformed command: not a JSON object";
const std::string missingType = "malformed command: missing \"type\"";

TEST(ParseCommand, EveryCommandWithItsMembers) {
  // An id is judged by its value, not its spelling: 7.0 gives 7 and 1e2 gives 100. The bounds are
  // plus and minus 9007199254740991, which is 2^53 - 1, the range in which a double keeps
  // neighbouring integers apart. Commands whose result holds no id accept a line with an unusable
  // one, as the setPollRate row with "x" shows.
  const LineCase cases[] = {
      {R"({"type":"snapshot","id":7})", Command{Snapshot{7}}},
      {R"({"type":"setPollRate","hz":0})", Command{SetPollRate{0}}},
      {R"({"type":"setPollRate","hz":2.5,"id":"x"})", Command{SetPollRate{2.5}}},
      {R"({"type":"ping","id":-3})", Command{Ping{-3}}},
      {R"({"type":"ping","id":7.0})", Command{Ping{7}}},
      {R"({"type":"ping","id":1e2})", Command{Ping{100}}},
      {R"({"type":"ping","id":9007199254740991})", Command{Ping{9007199254740991}}},
      {R"({"type":"ping","id":-9007199254740991})", Command{Ping{-9007199254740991}}},
      {R"({"type":"displays","id":1})", Command{Displays{1}}},
      {R"({"type":"frontmost","id":1})", Command{Frontmost{1}}},
      {R"({"type":"appInfo","id":2,"pid":1.0})", Command{AppInfo{2, 1}}},
      {R"({"type":"appInfo","id":2,"pid":2147483647})", Command{AppInfo{2, 2147483647}}},
      {R"({"type":"inputAccess","id":1})", Command{InputAccess{1}}},
      {R"({"type":"setInputCounting","on":false})", Command{SetInputCounting{false}}},
      {R"({"type":"setInputCounting","on":true,"id":4})", Command{SetInputCounting{true}}},
      {R"({"type":"diag","id":1})", Command{Diag{1}}},
      {R"({"type":"fullscreenState","id":1})", Command{FullscreenState{1}}},
      {R"({"type":"setAppIcon","id":3,"colour":"blue","icon":null})",
       Command{SetAppIcon{3, std::nullopt, "blue"}}},
      {R"({"type":"setAppIcon","id":3,"colour":"blue","icon":"/a/b.icns"})",
       Command{SetAppIcon{3, "/a/b.icns", "blue"}}},
      {R"({"type":"quit"})", Command{Quit{}}},
      {R"({"type":"quit","id":"anything"})", Command{Quit{}}},
      // Members other than the named ones are ignored, in any order, with white space.
      {" {\"extra\":[1,{}],\"id\":5,\r\n\t\"type\":\"ping\"} ", Command{Ping{5}}},
      // Only the top-level members count; the last of two with one name wins.
      {R"({"type":"ping","x":{"id":9,"type":"quit"},"id":5})", Command{Ping{5}}},
      {R"({"type":"quit","type":"ping","id":1,"id":2})", Command{Ping{2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCommand(c.line), c.expected) << c.line;
}

TEST(ParseCommand, EveryParseErrorWithItsId) {
  // The messages start with the command's name. setPollRate and setInputCounting do not need an
  // id, but their errors carry one when the line has it: hz -1 with id 4 reports 4, hz "2" without
  // an id reports none.
  const std::string pingId = "ping: missing or non-integer \"id\"";
  const std::string hz = "setPollRate: \"hz\" must be a number >= 0";
  const std::string on = "setInputCounting: \"on\" must be true or false";
  // The id is read even when the type is unusable, so a type of 7 with id 5 still reports 5. The
  // ids 5.5, true and "1" count as none, and so does 9007199254740992, which is one past the
  // accepted range. An id inside a nested value is not taken. The pids 0 and 2147483648 lie just
  // outside 1 to 2147483647. An empty type is an unknown type, not a missing one.
  const LineCase cases[] = {
      {"[1,2]", invalid(std::nullopt, notObject)},
      {"\"ping\"", invalid(std::nullopt, notObject)},
      {"{\"type\":", invalid(std::nullopt, notObject)},
      {"{'type':'ping'}", invalid(std::nullopt, notObject)},
      {R"({"type":"ping","id":1,})", invalid(std::nullopt, notObject)},
      {R"({"type":"ping","id":1} {})", invalid(std::nullopt, notObject)},
      {R"({"type":"ping","id":01})", invalid(std::nullopt, notObject)},
      {R"({"type":"ping","id":NaN})", invalid(std::nullopt, notObject)},
      {"{\"type\":\"p\xffing\",\"id\":1}", invalid(std::nullopt, notObject)},  // not UTF-8
      {R"({"id":5})", invalid(5, missingType)},
      {R"({"id":5.5})", invalid(std::nullopt, missingType)},
      {R"({"type":7,"id":5})", invalid(5, missingType)},
      {R"({"type":null})", invalid(std::nullopt, missingType)},
      {R"({"type":"ping"})", invalid(std::nullopt, pingId)},
      {R"({"type":"ping","id":"1"})", invalid(std::nullopt, pingId)},
      {R"({"type":"ping","x":[{"id":1}]})", invalid(std::nullopt, pingId)},
      {R"({"type":"ping","id":true})", invalid(std::nullopt, pingId)},
      {R"({"type":"ping","id":1.5})", invalid(std::nullopt, pingId)},
      {R"({"type":"ping","id":9007199254740992})", invalid(std::nullopt, pingId)},
      {R"({"type":"snapshot","id":null})",
       invalid(std::nullopt, "snapshot: missing or non-integer \"id\"")},
      // The id check comes before the members are looked at.
      {R"({"type":"appInfo","pid":0})",
       invalid(std::nullopt, "appInfo: missing or non-integer \"id\"")},
      {R"({"type":"setPollRate","hz":-1,"id":4})", invalid(4, hz)},
      {R"({"type":"setPollRate","hz":"2"})", invalid(std::nullopt, hz)},
      {R"({"type":"setPollRate","hz":true})", invalid(std::nullopt, hz)},
      {R"({"type":"setPollRate"})", invalid(std::nullopt, hz)},
      {R"({"type":"setInputCounting","on":1,"id":9})", invalid(9, on)},
      {R"({"type":"setInputCounting","on":"true"})", invalid(std::nullopt, on)},
      {R"({"type":"setInputCounting"})", invalid(std::nullopt, on)},
      {R"({"type":"appInfo","id":2,"pid":0})", invalid(2, "appInfo: invalid arguments")},
      {R"({"type":"appInfo","id":2,"pid":2147483648})", invalid(2, "appInfo: invalid arguments")},
      {R"({"type":"appInfo","id":2,"pid":1.5})", invalid(2, "appInfo: invalid arguments")},
      {R"({"type":"appInfo","id":2})", invalid(2, "appInfo: invalid arguments")},
      {R"({"type":"Ping","id":1})", invalid(1, "unknown command type \"Ping\"")},
      {R"({"type":"","id":1.5})", invalid(std::nullopt, "unknown command type \"\"")},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCommand(c.line), c.expected) << c.line;
}

TEST(ParseCommand, SetAppIconArguments) {
  // One expected value serves all the refused rows because each of them carries id 3.
  const auto bad = invalid(3, "setAppIcon: invalid arguments");
  // With one slash in front the path is 1024 bytes long and accepted; the row with two slashes
  // makes 1025 and is refused.
  const std::string longest(1024 - 1, 'a');
  // Closes the object after a long icon path, which puts the id last in those rows.
  const std::string tail = R"(,"id":3})";
  // A colour has 1 to 32 lower-case letters: 32 pass, 33 fail, and so do a capital and a digit.
  // The icon has to be present: null means no icon, while leaving the member out is an error. A
  // path has to start with a slash.
  const LineCase cases[] = {
      {R"({"type":"setAppIcon","id":3,"colour":"Blue","icon":null})", bad},
      {R"({"type":"setAppIcon","id":3,"colour":"","icon":null})", bad},
      {R"({"type":"setAppIcon","id":3,"colour":")" + std::string(33, 'a') + R"(","icon":null})",
       bad},
      {R"({"type":"setAppIcon","id":3,"colour":")" + std::string(32, 'z') + R"(","icon":null})",
       Command{SetAppIcon{3, std::nullopt, std::string(32, 'z')}}},
      {R"({"type":"setAppIcon","id":3,"colour":"blue2","icon":null})", bad},
      {R"({"type":"setAppIcon","id":3,"icon":null})", bad},
      {R"({"type":"setAppIcon","id":3,"colour":"blue"})", bad},
      {R"({"type":"setAppIcon","id":3,"colour":"blue","icon":"a/b.icns"})", bad},
      {R"({"type":"setAppIcon","id":3,"colour":"blue","icon":7})", bad},
      {R"({"type":"setAppIcon","colour":"blue","icon":"/)" + longest + "\"" + tail,
       Command{SetAppIcon{3, "/" + longest, "blue"}}},
      {R"({"type":"setAppIcon","colour":"blue","icon":"//)" + longest + "\"" + tail, bad},
      // A NUL would cut the path short on its way to the file system.
      {R"({"type":"setAppIcon","id":3,"colour":"blue","icon":"/a\u0000b"})", bad},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCommand(c.line), c.expected) << c.line;
}

TEST(ParseCommand, LongTypesAreShownCut) {
  // Of 100 letters the message shows the first 64 and an ellipsis. The second check has exactly 64
  // and is shown whole, so the ellipsis appears only when something was cut.
  const std::string hundred(100, 't');
  EXPECT_EQ(parseCommand(R"({"type":")" + hundred + R"(","id":1})"),
            invalid(1, "unknown command type \"" + hundred.substr(0, 64) + "\u2026\""));
  EXPECT_EQ(parseCommand(R"({"type":")" + std::string(64, 't') + R"("})"),
            invalid(std::nullopt, "unknown command type \"" + std::string(64, 't') + "\""));
  // Characters, not bytes: 70 two-byte letters are cut after the 64th.
  std::string accented;
  // Each letter takes two bytes, so the 64 letters shown are the first 128 of 140 bytes. A cut
  // counted in bytes would keep only 32 letters.
  for (int i = 0; i < 70; ++i) accented += "\xc3\xa9";
  EXPECT_EQ(parseCommand(R"({"type":")" + accented + R"(","id":1})"),
            invalid(1, "unknown command type \"" + accented.substr(0, 128) + "\u2026\""));
}

// Standard JSON text, and nothing else, is accepted, whatever the parser takes for
// granted.
TEST(ParseCommand, NumbersBeyondADoubleAreStandardJSON) {
  const std::string hz = "setPollRate: \"hz\" must be a number >= 0";
  // 1e400 is valid JSON but larger than any double, which nlohmann reports as out of range. The
  // line still has to count as JSON: in a member the command ignores the number does no harm, in
  // one it needs the number is a bad value. 1e-400 rounds to 0 instead, and a rate of 0 is
  // accepted. A number as a member name has to stay an error, which it would not if the number
  // were swapped for a string before parsing.
  const LineCase cases[] = {
      {R"({"type":"setPollRate","hz":1e400})", invalid(std::nullopt, hz)},
      {R"({"type":"setPollRate","hz":-1e400,"id":2})", invalid(2, hz)},
      {R"({"type":"setPollRate","hz":1e-400})", Command{SetPollRate{0}}},
      {R"({"type":"ping","id":1e400})",
       invalid(std::nullopt, "ping: missing or non-integer \"id\"")},
      {R"({"type":"ping","id":3,"other":[1E+999,"1e999",{"a":-)" + std::string(400, '9') + "}]}",
       Command{Ping{3}}},
      {R"({"type":"setAppIcon","id":3,"colour":"blue","icon":1e400})",
       invalid(3, "setAppIcon: invalid arguments")},
      {"1e400", invalid(std::nullopt, notObject)},
      // Still not JSON after the overflowing number is set aside.
      {R"({"type":"ping","id":3,"x":1e400,})", invalid(std::nullopt, notObject)},
      {R"({"type":"ping","id":3,"x":01e400})", invalid(std::nullopt, notObject)},
      {R"({1e400:1})", invalid(std::nullopt, notObject)},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCommand(c.line), c.expected) << c.line;
}

TEST(ParseCommand, TextAroundTheObjectIsNotJSON) {
  // The object is 22 bytes long. The explicit lengths keep the NUL, and here the x after it, in
  // the string; without them the text would end at the NUL and be a good ping.
  EXPECT_EQ(parseCommand(std::string("{\"type\":\"ping\",\"id\":1}\0x", 24)),
            invalid(std::nullopt, notObject));
  EXPECT_EQ(parseCommand(std::string("{\"type\":\"ping\",\"id\":1}\0", 23)),
            invalid(std::nullopt, notObject));
  // This would pass if the parser were told to skip comments.
  EXPECT_EQ(parseCommand("{\"type\":\"ping\",\"id\":1}//"), invalid(std::nullopt, notObject));
}

TEST(ParseCommand, DeepNestingNeitherCrashesNorIsACommand) {
  // Never closed, so it is not JSON; a parser that called itself for each bracket would need 65536
  // levels of stack.
  std::string open(65536, '[');
  EXPECT_EQ(parseCommand(open), invalid(std::nullopt, notObject));
  // Properly closed and therefore valid JSON, but an array and not an object.
  std::string closed = std::string(32768, '[') + std::string(32768, ']');
  EXPECT_EQ(parseCommand(closed), invalid(std::nullopt, notObject));
  // Deep nesting in an ignored member does not spoil the command around it.
  std::string inside =
      R"({"type":"ping","id":1,"x":)" + std::string(30000, '[') + std::string(30000, ']') + "}";
  EXPECT_EQ(parseCommand(inside), ParsedLine{Command{Ping{1}}});
}

TEST(ValueReaders, TellBooleansNumbersAndIntegersApart) {
  using nlohmann::json;
  // One value and the answer expected from each of the four readers; an empty optional means that
  // the reader refuses the value.
  struct ReaderCase {
    json value;
    bool isBool;
    std::optional<bool> boolean;
    std::optional<double> number;
    std::optional<std::int64_t> integer;
  };
  // 0 and 1 are numbers and not booleans, and 7.0 is also the integer 7. From 2^53 on a value is
  // still a number but no longer an integer. 18446744073709551615 is the largest unsigned 64-bit
  // value; forced into a signed one it would turn into -1, so the integer reader has to refuse it.
  const ReaderCase cases[] = {
      {true, true, true, std::nullopt, std::nullopt},
      {false, true, false, std::nullopt, std::nullopt},
      {0, false, std::nullopt, 0.0, 0},
      {1, false, std::nullopt, 1.0, 1},
      {7.0, false, std::nullopt, 7.0, 7},
      {7.5, false, std::nullopt, 7.5, std::nullopt},
      {-2.5, false, std::nullopt, -2.5, std::nullopt},
      {9007199254740991LL, false, std::nullopt, 9007199254740991.0, 9007199254740991},
      {9007199254740992LL, false, std::nullopt, 9007199254740992.0, std::nullopt},
      {-9007199254740992.0, false, std::nullopt, -9007199254740992.0, std::nullopt},
      {18446744073709551615ULL, false, std::nullopt, 18446744073709551615.0, std::nullopt},
      {"7", false, std::nullopt, std::nullopt, std::nullopt},
      {nullptr, false, std::nullopt, std::nullopt, std::nullopt},
      {json::array(), false, std::nullopt, std::nullopt, std::nullopt},
      {json::object(), false, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Adds the value to a failure message, since the four checks below do not show which row they
    // belong to.
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(isJSONBool(&c.value), c.isBool);
    EXPECT_EQ(jsonBool(&c.value), c.boolean);
    EXPECT_EQ(jsonNumber(&c.value), c.number);
    EXPECT_EQ(jsonInteger(&c.value), c.integer);
  }
  // A null pointer is allowed and gives the same answers as a value of the wrong kind. It differs
  // from the JSON null in the table, which is a value that exists.
  EXPECT_FALSE(isJSONBool(nullptr));
  EXPECT_EQ(jsonBool(nullptr), std::nullopt);
  EXPECT_EQ(jsonNumber(nullptr), std::nullopt);
  EXPECT_EQ(jsonInteger(nullptr), std::nullopt);
}

TEST(ValueReaders, ColourIds) {
  // The last one has 32 letters, the longest allowed; the last bad one below has 33.
  for (std::string_view good : {"a", "blue", "abcdefghijklmnopqrstuvwxyzabcdef"}) {
    EXPECT_TRUE(isColourId(good)) << good;
  }
  // The umlaut is a lower-case letter too, but only a to z count.
  for (std::string_view bad :
       {"", "Blue", "blue-green", "blue ", "gr\xc3\xbcn", "abcdefghijklmnopqrstuvwxyzabcdefg"}) {
    EXPECT_FALSE(isColourId(bad)) << bad;
  }
}

}  // namespace
}  // namespace tovrin
