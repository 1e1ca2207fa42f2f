/*
 * Compares two ways of reading the members of a command line: a quick reader for flat objects and
 * a full one for everything else. The quick reader returns nothing when a line is outside what it
 * handles, which does not mean that the line is malformed. That verdict comes from
 * readCommandMembers, which must still accept valid JSON the quick reader declined.
 */
#include "helper/protocol/command_members.h"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// The quick reader takes the flat lines hosts write and gives what the full one gives.
TEST(CommandMembers, TheQuickReaderAgreesWithTheFullOne) {
  for (std::string_view line : {
           R"({"type":"ping","id":7})",
           R"({})",
           R"({"id":-0,"type":"x","hz":-0.0,"on":true,"pid":1.0,"colour":null,"icon":false})",
           R"({"type":"setPollRate","hz":2.5e-3,"id":18446744073709551615})",
           R"({"id":-9223372036854775808,"hz":1E+2,"type":"a","type":"b"})",
           R"({"type":"setAppIcon","id":3,"colour":"blue","icon":"/a b/c~.icns"})",
           R"({"other":"x","":1})",
       }) {
    auto quick = readFlatCommandMembers(line);
    // Asserted separately, because agreement alone would not show that the quick reader took the
    // line itself.
    ASSERT_TRUE(quick.has_value()) << line;
    EXPECT_EQ(quick, readCommandMembersFully(line)) << line;
  }
}

TEST(CommandMembers, TheQuickReaderLeavesAnythingElseToTheFullOne) {
  struct Case {
    std::string_view line;
    bool object;  // what the full reader decides
  };
  // The rows marked true are valid JSON with something the quick reader declines: spaces between
  // tokens, escapes, non-ASCII bytes, nested values, or numbers out of range. 18446744073709551616
  // is one more than the largest integer it took above. The rows marked false break the JSON
  // grammar, except the last, which is a valid array but not an object.
  const Case cases[] = {
      {R"({ "type":"ping","id":7})", true},
      {R"({"type":"ping","id":7} )", true},
      {R"({"type":"p\u0069ng","id":7})", true},
      {"{\"type\":\"caf\xc3\xa9\",\"id\":7}", true},
      {R"({"type":"ping","id":[7]})", true},
      {R"({"type":"ping","id":{}})", true},
      {R"({"type":"ping","id":1e400})", true},
      {R"({"type":"ping","id":18446744073709551616})", true},
      {R"({"type":"ping","id":-9223372036854775809})", true},
      {R"({"type":"ping","id":1e-400})", true},
      {R"({"type":"ping","id":01})", false},
      {R"({"type":"ping","id":1.})", false},
      {R"({"type":"ping","id":.5})", false},
      {R"({"type":"ping","id":+1})", false},
      {R"({"type":"ping","id":1,})", false},
      {R"({"type":"ping","id":tru})", false},
      {R"({"type":"ping""id":1})", false},
      {R"({"type":"ping","id":1}})", false},
      {R"({"type":"ping)", false},
      {"{\"type\":\"a\tb\"}", false},
      {"", false},
      {"[]", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readFlatCommandMembers(c.line), std::nullopt) << c.line;
    EXPECT_EQ(readCommandMembers(c.line).has_value(), c.object) << c.line;
  }
}

}  // namespace
}  // namespace tovrin
