// The protocol's reference and schema against the parser and against lines known to be
// right or wrong; the check of every line the helper writes relies on both.

#include "helper/protocol/parser.h"
#include "tests/support/json_schema.h"
#include "tests/support/protocol_lines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace tovrin::testing {
namespace {

std::string sourceFile(const std::string& path) {
  std::ifstream file(std::string(TOVRIN_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A "### " heading that names `name`.
bool hasHeading(const std::string& reference, const std::string& name) {
  std::istringstream lines(reference);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("### ") && line.find(name) != std::string::npos) return true;
  }
  return false;
}

TEST(ProtocolReference, EveryCommandTheParserKnowsHasItsSection) {
  const std::string reference = sourceFile("docs/protocol.md");
  ASSERT_FALSE(reference.empty());
  for (std::string_view type : commandTypes()) {
    EXPECT_NE(reference.find("\n### `" + std::string(type) + "`\n"), std::string::npos)
        << "docs/protocol.md has no section for the command " << type;
  }
}

TEST(ProtocolReference, EveryLineOfTheSchemaHasItsSection) {
  const std::string reference = sourceFile("docs/protocol.md");
  const auto schema = nlohmann::json::parse(sourceFile("docs/protocol.schema.json"));
  for (const auto& option : schema.at("oneOf")) {
    const std::string ref = option.at("$ref").get<std::string>();
    const auto& type = schema.at("$defs").at(ref.substr(8)).at("properties").at("type");
    for (const auto& name :
         type.contains("const") ? nlohmann::json::array({type["const"]}) : type.at("enum")) {
      EXPECT_TRUE(hasHeading(reference, std::string("`").append(name.get<std::string>()) + "`"))
          << "docs/protocol.md has no section for the line " << name;
    }
  }
}

TEST(ProtocolLines, LinesOfTheProtocolPass) {
  const char* lines[] = {
      R"({"type":"hello","version":8,"pid":4242})",
      R"({"type":"error","id":null,"message":"malformed command: not a JSON object"})",
      R"({"type":"snapshot","id":null,"ts":1767225600.5,"windows":[{"wid":3,"pid":7,"bundleId":null,"layer":0,"x":-1.5,"y":0,"w":10,"h":10,"onScreen":true,"alpha":0.5}],"dock":null})",
      R"({"type":"frontmostFullscreen","value":true,"bundleId":"a.b","displayIds":[4294967295]})",
      R"({"type":"frontmostFullscreen","id":4,"value":false,"bundleId":null,"displayIds":[]})",
      R"({"type":"appTerminated","bundleId":null,"pid":-1,"appName":"\u00e9 \"x\"","ts":1})",
      R"({"type":"input","kind":"activity","keys":16777216,"left":0,"right":0,"other":0,"scrolls":0,"alt":false,"cmd":false,"shift":false,"ctrl":false,"x":null,"y":null,"keysAt":1.5,"clicksAt":null,"ts":2})",
      R"({"type":"appIcon","id":1,"ok":false,"app":null,"error":"the helper is not inside an app"})",
  };
  for (const char* line : lines) EXPECT_EQ(protocolLineProblem(line), std::nullopt) << line;
}

TEST(ProtocolLines, LinesOutsideTheProtocolFailWithTheirFault) {
  struct Case {
    const char* line;
    const char* fault;
  };
  const Case cases[] = {
      {R"({"type":"pong","id":1)", "not JSON"},
      {"{\"type\":\"error\",\"id\":1,\"message\":\"\xff\"}", "not JSON"},
      {R"({"type":"pong", "id":1})", "white space"},
      {R"({"id":1,"type":"pong"})", "\"type\" is not the first"},
      {R"({"type":"appInfo","pid":1,"id":1,"bundleId":null,"appName":null})",
       "\"id\" is not the second"},
      {R"({"type":"pong","id":"1"})", "/id"},
      {R"({"type":"pong"})", "missing \"id\""},
      {R"({"type":"pong","id":1,"extra":true})", "unexpected member \"extra\""},
      {R"({"type":"Pong","id":1})", "/type"},
      {R"({"type":"displays","id":1,"displays":[{"id":-1,"x":0,"y":0,"w":1,"h":1,"main":true}]})",
       "/displays/0/id"},
      {R"({"type":"snapshot","id":1,"ts":1,"windows":[],"dock":{"x":0,"y":0,"w":1}})", "/dock"},
      {R"({"type":"input","kind":"activity","keys":16777217,"left":0,"right":0,"other":0,"scrolls":0,"alt":false,"cmd":false,"shift":false,"ctrl":false,"x":null,"y":null,"keysAt":null,"clicksAt":null,"ts":2})",
       "/keys"},
      {R"({"type":"appIcon","id":1,"ok":false,"app":null,"error":"some other text"})", "/error"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> problem = protocolLineProblem(c.line);
    ASSERT_TRUE(problem.has_value()) << c.line;
    EXPECT_NE(problem->find(c.fault), std::string::npos) << *problem << " for " << c.line;
  }
}

TEST(JsonSchema, RefusesAKeywordItDoesNotCheck) {
  EXPECT_THROW(JsonSchema(nlohmann::ordered_json::parse(R"({"pattern":"^a"})")),
               std::invalid_argument);
  EXPECT_THROW(JsonSchema(nlohmann::ordered_json::parse(R"({"properties":{"a":{"minLength":1}}})")),
               std::invalid_argument);
  EXPECT_THROW(JsonSchema(nlohmann::ordered_json::parse(R"({"additionalProperties":true})")),
               std::invalid_argument);
}

TEST(JsonSchema, IntegersOneOfAndReferences) {
  const JsonSchema schema(nlohmann::ordered_json::parse(R"({
    "oneOf": [{"$ref": "#/$defs/small"}, {"type": "string"}],
    "$defs": {"small": {"type": "integer", "minimum": 0, "maximum": 3}}})"));
  EXPECT_EQ(schema.problem(2), std::nullopt);
  EXPECT_EQ(schema.problem(2.0), std::nullopt);  // a zero fraction is an integer
  EXPECT_EQ(schema.problem("text"), std::nullopt);
  EXPECT_NE(schema.problem(2.5), std::nullopt);
  EXPECT_NE(schema.problem(4), std::nullopt);
  EXPECT_NE(schema.problem(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tovrin::testing
