#pragma once
// Decoding bytes from the system as UTF-8 text without ever refusing them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin {

// The bytes as valid UTF-8: every ill-formed sequence becomes one U+FFFD, replacing
// the longest prefix of a well-formed sequence found there (or one byte), the way
// most decoders do. Overlong forms, surrogates and values past U+10FFFF are ill-formed.
std::string replaceInvalidUTF8(std::string_view bytes);

// The decoder behind it, for writers that repair text as they copy it: the length of the
// well-formed sequence starting at `at` (1 for ASCII), or 0 with `prefix` set to how many
// bytes (at least 1) make up the ill-formed one that one U+FFFD replaces.
std::size_t wellFormedUTF8Length(std::string_view bytes, std::size_t at, std::size_t& prefix);

inline constexpr std::string_view replacementCharacterUTF8 = "\xEF\xBF\xBD";

}  // namespace tovrin
