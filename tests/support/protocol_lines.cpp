#include "tests/support/protocol_lines.h"

#include "tests/support/json_schema.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace tovrin::testing {
namespace {

using nlohmann::ordered_json;

const JsonSchema& protocolSchema() {
  static const JsonSchema schema = [] {
    std::ifstream file(TOVRIN_SOURCE_DIR "/docs/protocol.schema.json");
    if (!file) throw std::runtime_error("cannot read docs/protocol.schema.json");
    return JsonSchema(ordered_json::parse(file));
  }();
  return schema;
}

// A space, tab, carriage return or newline outside a string.
bool whiteSpaceOutsideStrings(std::string_view line) {
  bool inString = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> protocolLineProblem(std::string_view line) {
  // The parser refuses ill-formed UTF-8, so this also checks the encoding.
  ordered_json parsed = ordered_json::parse(line, nullptr, false);
  if (parsed.is_discarded()) return "not JSON (or not UTF-8)";
  if (!parsed.is_object() || parsed.empty()) return "not a JSON object with members";
  if (whiteSpaceOutsideStrings(line)) return "white space outside strings";
  auto member = parsed.begin();
  if (member.key() != "type") return "\"type\" is not the first member";
  if (parsed.contains("id") && std::next(member).key() != "id") {
    return "\"id\" is not the second member";
  }
  return protocolSchema().problem(parsed);
}

}  // namespace tovrin::testing
