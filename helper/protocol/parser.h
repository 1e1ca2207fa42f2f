#pragma once
// Turning one command line into a Command or the error it deserves.

#include "helper/protocol/command.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin {

// Pure; reads no global state.
ParsedLine parseCommand(std::string_view line);

// Every command type parseCommand knows, in its table's order.
std::vector<std::string_view> commandTypes();

// The value readers. A missing member is passed as nullptr.
bool isJSONBool(const nlohmann::json* value);
std::optional<bool> jsonBool(const nlohmann::json* value);
// A finite JSON number that is not true/false.
std::optional<double> jsonNumber(const nlohmann::json* value);
// What jsonNumber accepts, when whole and at most 2^53 - 1 in magnitude.
std::optional<std::int64_t> jsonInteger(const nlohmann::json* value);

// 1 to 32 bytes, each a lower-case ASCII letter.
bool isColourId(std::string_view text);

}  // namespace tovrin
