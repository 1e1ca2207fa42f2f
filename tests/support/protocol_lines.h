#pragma once
// The check every line read from the helper passes: one JSON object without white space
// outside its strings, "type" first, "id" second in a reply, matching
// docs/protocol.schema.json.

#include <optional>
#include <string>
#include <string_view>

namespace tovrin::testing {

// Nothing when `line` (without its newline) is a line of the protocol; else what is
// wrong with it.
std::optional<std::string> protocolLineProblem(std::string_view line);

}  // namespace tovrin::testing
