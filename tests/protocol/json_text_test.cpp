/*
 * Checks the functions that append JSON strings, numbers and integers to an output string, and the
 * JSONObject builder that chains them into one line. Expected texts are written out for the edge
 * cases. Larger sets of generated values are compared with an independent reference: the UTF-8
 * repair function, the nlohmann parser, std::to_chars or std::to_string. The random generators
 * have fixed seeds, so a failure can be repeated.
 */
#include "helper/protocol/json_text.h"

#include "helper/text/replace_invalid_utf8.h"

#include <gtest/gtest.h>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tovrin {
namespace {

struct StringCase {
  std::string input;
  std::string expected;
};

TEST(JSONString, EscapesOnlyWhatTheRulesSay) {
  const StringCase cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\t\n\r", R"("\t\n\r")"},
      {std::string("\x01", 1), R"("\u0001")"},
      {"\x1b", R"("\u001b")"},
      {"\x08\x0c\x1f", R"("\u0008\u000c\u001f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x7f", "\"\x7f\""},
      {"a/b", R"("a/b")"},
      {"\xc3\xa9 \xf0\x9f\x98\x80", "\"\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJSONString(c.input, out);
    EXPECT_EQ(out, c.expected) << "input: " << c.input;
  }
  // An absent string becomes a bare null, distinct from the empty string, which becomes a pair of
  // quotes.
  std::string absent;
  appendJSONString(std::nullopt, absent);
  EXPECT_EQ(absent, "null");
}

TEST(JSONString, WritesEachIllFormedSequenceAsOneReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  // A truncated but possible start counts as one sequence, so E2 82 gives one replacement. C0 can
  // never start a character and A0 cannot follow ED, so in those rows every byte is replaced on
  // its own: two for C0 AF, three for ED A0 80.
  const StringCase cases[] = {
      {"a\x80z", "\"a" + fffd + "z\""},                               // lone continuation
      {"ab\xE2\x82", "\"ab" + fffd + "\""},                           // truncated at the end
      {"\xE2\x82\"x", "\"" + fffd + "\\\"x\""},                       // truncated before a quote
      {"\xF0\x9F\x98\n", "\"" + fffd + "\\n\""},                      // truncated before a control
      {"\xC0\xAF", "\"" + fffd + fffd + "\""},                        // overlong "/"
      {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},             // surrogate
      {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // past U+10FFFF
      {"\xFF", "\"" + fffd + "\""},
      {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},  // U+10FFFF itself is kept
      // Inside and at the edges of the eight-byte runs that are copied whole.
      {"abcdefgh\xFFijklmnop\xC3\xA9", "\"abcdefgh" + fffd + "ijklmnop\xC3\xA9\""},
      {"abcdefg\xC3\xA9hijklmn\"", "\"abcdefg\xC3\xA9hijklmn\\\"\""},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJSONString(c.input, out);
    EXPECT_EQ(out, c.expected) << "input: " << ::testing::PrintToString(c.input);
  }
}

TEST(JSONString, ArbitraryBytesComeOutAsTheirRepairedTextEscaped) {
  // Whatever the bytes, the text is the one the helper's UTF-8 repair gives, escaped, and
  // reads back as a JSON string. Short strings of bytes biased to the interesting ones.
  std::mt19937 random(20261221);
  const unsigned char pool[] = {'a',  'z',  '"',  '\\', '\n', 0x01, 0x1f, 0x7f, 0x80, 0xBF,
                                0xC2, 0xC0, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 23, enough for up to two whole eight-byte runs with bytes left over.
    std::string bytes(random() % 24, '\0');
    for (char& byte : bytes) {
      // One draw in three may be any byte; the others come from the pool of quotes, controls and
      // UTF-8 lead and continuation bytes, so that broken sequences turn up often.
      byte = static_cast<char>(random() % 3 == 0 ? random() % 256 : pool[random() % sizeof pool]);
    }
    std::string written, repaired;
    appendJSONString(bytes, written);
    // Repairing first and then escaping must give the same text as escaping the raw bytes
    // directly.
    appendJSONString(replaceInvalidUTF8(bytes), repaired);
    ASSERT_EQ(written, repaired) << ::testing::PrintToString(bytes);
    // The repair changes nothing in well-formed UTF-8, so equality shows that the output is well
    // formed.
    ASSERT_EQ(replaceInvalidUTF8(written), written) << ::testing::PrintToString(bytes);
    // With exceptions turned off, malformed text gives a discarded value, which fails the
    // is_string check below instead of throwing.
    auto parsed = nlohmann::json::parse(written, nullptr, false);
    ASSERT_TRUE(parsed.is_string()) << ::testing::PrintToString(bytes);
    ASSERT_EQ(parsed.get<std::string>(), replaceInvalidUTF8(bytes));
  }
}

TEST(JSONNumber, WholeValuesAreIntegersAndTheRestRoundTrips) {
  // Negative zero loses its sign, and infinities and NaN become null because JSON has no way to
  // write them. 8999999999999999 is the last whole number below 9e15, where the integer form
  // stops.
  const std::pair<double, std::string> cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {42.0, "42"},
      {5.0, "5"},
      {-3.0, "-3"},
      {-1.5, "-1.5"},
      {0.5, "0.5"},
      {100.5, "100.5"},
      {1734700000.25, "1734700000.25"},
      {8999999999999999.0, "8999999999999999"},
      {-1440.0, "-1440"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& [value, expected] : cases) {
    std::string out;
    appendJSONNumber(value, out);
    EXPECT_EQ(out, expected) << value;
  }
  // The third branch: valid JSON numbers that read back as the same double.
  for (double value : {9e15, -9e15, 9007199254740993.0, 1e300, 1e-300, 5e-324, 0.1, 1.0 / 3.0,
                       -2.5e-7, std::numeric_limits<double>::max(), 0.0001, 123456.789}) {
    std::string out;
    appendJSONNumber(value, out);
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(parsed.is_number()) << out;
    // Exact equality is intended: the text must read back as the very same double, down to the
    // smallest one, 5e-324.
    EXPECT_EQ(parsed.get<double>(), value) << out;
  }
}

// Fractions with a short exact form are written without std::to_chars; the text must
// be the one it gives, at the edges of that path too.
TEST(JSONNumber, ShortFractionsAreTheShortestRoundTripText) {
  // Without a precision, std::to_chars gives the shortest text that reads back as the same value.
  // It writes no terminating NUL, so the string is built from the returned end pointer.
  auto reference = [](double value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  };
  std::vector<double> values;
  // Covers -2500 to 2500 in steps of 0.125, all of them exact in binary.
  for (int eighths = -20000; eighths <= 20000; ++eighths) values.push_back(eighths / 8.0);
  // 4294967296 is 2^32 and 9007199254740992 is 2^53. Near the latter a double has no room for a
  // fraction, so those sums round to whole numbers, yet they are still compared because they
  // exceed 9e15.
  for (double edge : {4294967296.0, 4294967295.0, 2147483648.0, 1e9, 9007199254740992.0}) {
    for (double fraction : {0.125, 0.25, 0.5, 0.875, 0.1, 0.3, 1.0 / 16, 1.0 / 1024}) {
      values.push_back(edge - fraction);
      values.push_back(-(edge - fraction));
      values.push_back(edge + fraction);
    }
  }
  for (double value : {0.1, 0.2, 0.3, 0.0625, 1.0 / 3.0, 1e-7, 123.456, 1e15 + 0.5, 2e-310})
    values.push_back(value);
  // Literal texts, independent of the reference. 1e15 needs one, since std::to_chars would shorten
  // it to 1e+15 while whole values below 9e15 are written out in digits.
  const std::pair<double, std::string> cases[] = {
      {-0.125, "-0.125"},         {0.875, "0.875"},
      {-1439.5, "-1439.5"},       {4294967295.875, "4294967295.875"},
      {1e15, "1000000000000000"}, {9007199254740992.0, "9007199254740992"},
  };
  for (const auto& [value, expected] : cases) {
    std::string out;
    appendJSONNumber(value, out);
    EXPECT_EQ(out, expected) << value;
  }
  for (double value : values) {
    // Whole values in this range follow the integer rule and need not match std::to_chars.
    if (std::round(value) == value && std::fabs(value) < 9e15) continue;  // integers
    std::string out;
    appendJSONNumber(value, out);
    ASSERT_EQ(out, reference(value)) << value;
  }
}

TEST(JSONInteger, DecimalWithoutPlusOrLeadingZeros) {
  // The minimum is the delicate row: its magnitude, 9223372036854775808, does not fit in a signed
  // 64-bit integer, so it cannot simply be negated.
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "0"},
      {-3, "-3"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {-1000000007, "-1000000007"},
      {1000000000000000000, "1000000000000000000"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(JSONObject().integer("n", value).finish(), "{\"n\":" + expected + "}");
  }
}

// Integers are written a pair of digits per multiplication up to 32 bits and by division
// beyond: every digit count, both sides of each power of ten and of 2^32, and a spread of
// random values must read as std::to_string gives them.
TEST(JSONInteger, EveryLengthReadsAsToString) {
  std::vector<std::int64_t> values;
  // 10^18 is the largest power of ten that fits. The largest value derived from it, 9 * 10^18 + 1,
  // is still below the maximum of about 9.22 * 10^18.
  for (int zeros = 0; zeros <= 18; ++zeros) {
    std::int64_t power = 1;
    for (int i = 0; i < zeros; ++i) power *= 10;
    for (std::int64_t near : {power - 1, power, power + 1, 2 * power - 1, 9 * power + 1})
      values.insert(values.end(), {near, -near});
  }
  for (std::int64_t near : {0xffffffffll - 1, 0xffffffffll, 0xffffffffll + 1, 2147483647ll,
                            2147483648ll, 10000001ll, 12345678ll, 1000010ll})
    values.insert(values.end(), {near, -near});
  for (std::int64_t value = 0; value < 20000; ++value) values.push_back(value);
  std::mt19937_64 random(17);
  for (int i = 0; i < 20000; ++i) {
    // The three shifts spread the lengths: all 64 bits with negatives among them, then at most 32
    // bits, then at most 20. Unshifted values alone would nearly all have 18 or 19 digits.
    values.push_back(static_cast<std::int64_t>(random()));
    values.push_back(static_cast<std::int64_t>(random() >> 32));
    values.push_back(static_cast<std::int64_t>(random() >> 44));
  }
  for (std::int64_t value : values) {
    std::string out;
    appendJSONInteger(value, out);
    ASSERT_EQ(out, std::to_string(value));
  }
}

TEST(JSONObject, MembersInOrderWithNullsForAbsentValues) {
  // Members come out in call order. The text given to raw is inserted without quotes or escapes,
  // so it must already be valid JSON.
  std::string line = JSONObject(8)
                         .string("type", "x")
                         .integer("id", std::nullopt)
                         .integer("n", -7)
                         .number("v", 2.5)
                         .boolean("b", false)
                         .raw("a", "[1,2]")
                         .string("s", std::nullopt)
                         .finish();
  EXPECT_EQ(line, R"({"type":"x","id":null,"n":-7,"v":2.5,"b":false,"a":[1,2],"s":null})");
  EXPECT_EQ(JSONObject().finish(), "{}");
}

}  // namespace
}  // namespace tovrin
