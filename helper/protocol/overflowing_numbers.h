#pragma once
// Numbers beyond the range of a double (1e400, or a 400-digit integer) are standard
// JSON, but nlohmann stops parsing at them. We read such a number as a non-finite
// value, which every value reader refuses.

#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// The text with each number token whose value overflows a double replaced by `[]`: a
// value that every reader refuses exactly as it refuses a non-finite number, and that
// is allowed wherever a number is, so the text stays valid or invalid as it was.
// Nothing when the text has no such number.
std::optional<std::string> replaceOverflowingNumbers(std::string_view text);

}  // namespace tovrin
