#pragma once
// Turning bytes of unknown origin into valid UTF-8 before they reach a JSON line.

#include <string>
#include <string_view>

namespace tovrin::icon {

// Valid UTF-8 is copied as it is; each maximal ill-formed subsequence becomes U+FFFD.
std::string utf8Repaired(std::string_view bytes);

}  // namespace tovrin::icon
