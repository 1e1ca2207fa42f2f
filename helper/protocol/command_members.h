#pragma once
// Reading one command line as JSON: only the members of its top-level object that some
// command looks at are kept; everything else is checked for being JSON and dropped.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tovrin {

// "type", "id", "hz", "on", "pid", "colour" and "icon", each as its JSON value when the
// object has it (the last one wins). Nested arrays and objects are kept as empty ones:
// no command reads inside them.
struct CommandMembers {
  std::optional<nlohmann::json> type, id, hz, on, pid, colour, icon;

  // The member's value, or nullptr when the object does not have it.
  const nlohmann::json* find(std::string_view name) const;
};

// Nothing when the text is not exactly one standard JSON object.
std::optional<CommandMembers> readCommandMembers(std::string_view text);

}  // namespace tovrin
