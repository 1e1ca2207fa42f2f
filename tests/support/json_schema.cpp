#include "tests/support/json_schema.h"

#include <stdexcept>
#include <string_view>

namespace tovrin::testing {
namespace {

// Lines are checked as parsed for their member order, so values and schema are of one kind.
using json = nlohmann::ordered_json;
using Schema = nlohmann::ordered_json;

constexpr std::string_view checkedKeywords[] = {
    "$schema", "$id",     "title",   "description", "$defs",    "$ref",
    "type",    "const",   "enum",    "properties",  "required", "additionalProperties",
    "items",   "minimum", "maximum", "oneOf",
};

bool checked(std::string_view keyword) {
  for (std::string_view known : checkedKeywords) {
    if (known == keyword) return true;
  }
  return false;
}

// Every keyword of every subschema must be one this validator checks.
void refuseUnchecked(const Schema& schema, const std::string& path) {
  if (!schema.is_object()) throw std::invalid_argument("schema at " + path + " is not an object");
  for (const auto& [keyword, value] : schema.items()) {
    if (!checked(keyword))
      throw std::invalid_argument("unchecked keyword " + keyword + " at " + path);
    if (keyword == "additionalProperties" && value != false) {
      throw std::invalid_argument("additionalProperties other than false at " + path);
    }
    if (keyword == "$ref" && !value.get<std::string>().starts_with("#/$defs/")) {
      throw std::invalid_argument("non-local $ref at " + path);
    }
  }
  if (auto defs = schema.find("$defs"); defs != schema.end()) {
    for (const auto& [name, sub] : defs->items()) refuseUnchecked(sub, path + "/$defs/" + name);
  }
  if (auto properties = schema.find("properties"); properties != schema.end()) {
    for (const auto& [name, sub] : properties->items()) {
      refuseUnchecked(sub, path + "/properties/" + name);
    }
  }
  if (auto items = schema.find("items"); items != schema.end()) {
    refuseUnchecked(*items, path + "/items");
  }
  if (auto options = schema.find("oneOf"); options != schema.end()) {
    for (std::size_t i = 0; i < options->size(); ++i) {
      refuseUnchecked((*options)[i], path + "/oneOf/" + std::to_string(i));
    }
  }
}

// A JSON number with no fraction counts as an integer, as the draft says.
bool isInteger(const json& value) {
  if (value.is_number_integer()) return true;
  if (!value.is_number_float()) return false;
  const double number = value.get<double>();
  return number == static_cast<double>(static_cast<long long>(number));
}

bool hasType(const json& value, std::string_view type) {
  if (type == "null") return value.is_null();
  if (type == "boolean") return value.is_boolean();
  if (type == "integer") return isInteger(value);
  if (type == "number") return value.is_number();
  if (type == "string") return value.is_string();
  if (type == "array") return value.is_array();
  if (type == "object") return value.is_object();
  throw std::invalid_argument("unknown type name " + std::string(type));
}

// Numbers compare by value whatever their JSON form, so 1 equals 1.0.
bool sameValue(const Schema& a, const json& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  return a == b;
}

}  // namespace

JsonSchema::JsonSchema(nlohmann::ordered_json schema) : root_(std::move(schema)) {
  refuseUnchecked(root_, "#");
}

std::optional<std::string> JsonSchema::problem(const json& value) const {
  return check(root_, value, "", 0);
}

const Schema& JsonSchema::resolve(const Schema& schema) const {
  const std::string ref = schema.at("$ref").get<std::string>();
  return root_.at("$defs").at(ref.substr(std::string_view("#/$defs/").size()));
}

const Schema* JsonSchema::fixedType(const Schema& option) const {
  const Schema& schema = option.contains("$ref") ? resolve(option) : option;
  auto properties = schema.find("properties");
  if (properties == schema.end()) return nullptr;
  auto type = properties->find("type");
  if (type == properties->end()) return nullptr;
  auto constant = type->find("const");
  return constant == type->end() ? nullptr : &*constant;
}

std::optional<std::string> JsonSchema::check(const Schema& schema, const json& value,
                                             const std::string& path, int depth) const {
  if (depth > 32) return path + ": schema nested too deep";
  const std::string at = path.empty() ? "the line" : path;
  if (schema.contains("$ref")) {
    if (auto problem = check(resolve(schema), value, path, depth + 1)) return problem;
  }
  if (auto type = schema.find("type"); type != schema.end()) {
    bool matches = false;
    if (type->is_array()) {
      for (const auto& name : *type) matches = matches || hasType(value, name.get<std::string>());
    } else {
      matches = hasType(value, type->get<std::string>());
    }
    if (!matches) return at + ": " + value.dump() + " is not of type " + type->dump();
  }
  if (auto constant = schema.find("const");
      constant != schema.end() && !sameValue(*constant, value)) {
    return at + ": " + value.dump() + " is not " + constant->dump();
  }
  if (auto options = schema.find("enum"); options != schema.end()) {
    bool found = false;
    for (const auto& option : *options) found = found || sameValue(option, value);
    if (!found) return at + ": " + value.dump() + " is none of " + options->dump();
  }
  if (value.is_number()) {
    const double number = value.get<double>();
    if (auto minimum = schema.find("minimum");
        minimum != schema.end() && number < minimum->get<double>()) {
      return at + ": " + value.dump() + " is below " + minimum->dump();
    }
    if (auto maximum = schema.find("maximum");
        maximum != schema.end() && number > maximum->get<double>()) {
      return at + ": " + value.dump() + " is above " + maximum->dump();
    }
  }
  if (value.is_object()) {
    // Members in the schema's order, "type" first, so that an option of another "type"
    // fails at "/type" rather than at a member it does not know.
    const auto properties = schema.find("properties");
    if (properties != schema.end()) {
      for (const auto& [name, sub] : properties->items()) {
        if (auto member = value.find(name); member != value.end()) {
          if (auto problem = check(sub, *member, path + "/" + name, depth + 1)) return problem;
        }
      }
    }
    if (schema.contains("additionalProperties")) {
      for (const auto& [name, member] : value.items()) {
        if (properties == schema.end() || !properties->contains(name)) {
          return at + ": unexpected member \"" + name + "\"";
        }
      }
    }
    if (auto required = schema.find("required"); required != schema.end()) {
      for (const auto& name : *required) {
        if (!value.contains(name.get<std::string>())) return at + ": missing " + name.dump();
      }
    }
  }
  if (auto items = schema.find("items"); items != schema.end() && value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto problem = check(*items, value[i], path + "/" + std::to_string(i), depth + 1)) {
        return problem;
      }
    }
  }
  if (auto options = schema.find("oneOf"); options != schema.end()) {
    std::size_t matching = 0;
    std::string closest;
    for (const auto& option : *options) {
      // An option that fixes another "type" member cannot match: passing over it here
      // keeps the check of a line from trying every kind of line in full.
      if (const Schema* fixed = fixedType(option); fixed != nullptr && value.is_object()) {
        auto type = value.find("type");
        if (type != value.end() && !sameValue(*fixed, *type)) continue;
      }
      auto problem = check(option, value, path, depth + 1);
      if (!problem) {
        ++matching;
      } else if (closest.empty() || !problem->starts_with("/type:")) {
        closest = *problem;  // an option of another "type" says least about the value
      }
    }
    if (matching == 0) {
      if (closest.empty()) return at + ": " + value.dump() + " matches no option of oneOf";
      return closest;
    }
    if (matching > 1) return at + ": matches " + std::to_string(matching) + " options of oneOf";
  }
  return std::nullopt;
}

}  // namespace tovrin::testing
