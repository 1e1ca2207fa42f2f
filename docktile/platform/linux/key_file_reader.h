#pragma once
// Looking up one value in a key file ("[Group]" headers, "key=value" entries, "#"
// comments), the format of the helper's suite and of ".directory" files.

#include <optional>
#include <string>
#include <string_view>

namespace tovrin::docktile {

// The value of the first `key` in the first `group`, its escapes undone; nothing when
// it is missing or the text is not a key file at all.
std::optional<std::string> keyFileValue(std::string_view text, std::string_view group,
                                        std::string_view key);

}  // namespace tovrin::docktile
