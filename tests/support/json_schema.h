#pragma once
// A validator for the part of JSON Schema (draft 2020-12) that docs/protocol.schema.json
// uses: "type" (a name or a list), "const", "enum", "properties", "required",
// "additionalProperties" false, "items", "minimum", "maximum", "oneOf" and local "$ref"s
// ("#/$defs/<name>"). A keyword outside that set is refused when the schema is loaded,
// so the schema cannot quietly grow past what is checked.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tovrin::testing {

class JsonSchema {
 public:
  // Throws std::invalid_argument naming the first keyword it does not check.
  explicit JsonSchema(nlohmann::ordered_json schema);

  // Nothing when `value` matches; else what does not, with the path to it.
  std::optional<std::string> problem(const nlohmann::ordered_json& value) const;

 private:
  std::optional<std::string> check(const nlohmann::ordered_json& schema,
                                   const nlohmann::ordered_json& value, const std::string& path,
                                   int depth) const;
  const nlohmann::ordered_json& resolve(const nlohmann::ordered_json& schema) const;
  // The constant an option fixes its "type" member to, if it does.
  const nlohmann::ordered_json* fixedType(const nlohmann::ordered_json& option) const;

  nlohmann::ordered_json root_;
};

}  // namespace tovrin::testing
