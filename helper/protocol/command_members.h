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

  bool operator==(const CommandMembers&) const = default;
};

// Where the value of the member `name` goes; nullptr for the members no command reads.
std::optional<nlohmann::json> CommandMembers::*commandMemberSlot(std::string_view name);

// Nothing when the text is not exactly one standard JSON object.
std::optional<CommandMembers> readCommandMembers(std::string_view text);

// The two ways readCommandMembers takes. The quick one reads only a flat object of
// printable-ASCII strings without escapes, numbers, true, false and null, with no white
// space, as hosts write their commands; it gives nothing for anything else, which the
// full reader, nlohmann's parser, then decides. Both give the same for what the quick
// one reads.
std::optional<CommandMembers> readFlatCommandMembers(std::string_view text);
std::optional<CommandMembers> readCommandMembersFully(std::string_view text);

}  // namespace tovrin
