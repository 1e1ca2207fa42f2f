/*
 * Feeds byte strings to replaceInvalidUTF8 and checks that well-formed text comes back unchanged
 * while bad bytes turn into U+FFFD.
 */
#include "helper/text/replace_invalid_utf8.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

TEST(ReplaceInvalidUTF8, KeepsWellFormedTextAndReplacesEachMaximalBadRun) {
  // A sequence that starts well and breaks off gives one replacement: E2 82 before an A is a
  // single run. Where the second byte is already illegal, the bytes are replaced one by one: E0 80
  // AF gives three, because 80 may not follow E0.
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"ascii", "/usr/bin/env", "/usr/bin/env"},
      {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"zero byte is valid", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"invalid byte", "a\377b", "a" + fffd + "b"},  // octal, so the b stays a letter
      {"lone continuation", "\x80", fffd},
      {"truncated at the end", "x\xE2\x82", "x" + fffd},
      {"truncated before ascii", "\342\202A", fffd + "A"},
      {"truncated four-byte", "\360\237\230x", fffd + "x"},
      {"overlong", "\xC0\xAF", fffd + fffd},
      {"overlong three-byte", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(replaceInvalidUTF8(c.bytes), c.expected) << c.name;
}

}  // namespace
}  // namespace tovrin::testing
