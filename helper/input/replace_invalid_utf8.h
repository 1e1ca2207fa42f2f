#pragma once
// Decoding bytes from the system as UTF-8 text without ever refusing them.

#include <string>
#include <string_view>

namespace tovrin {

// The bytes as valid UTF-8: every ill-formed sequence becomes one U+FFFD, replacing
// the longest prefix of a well-formed sequence found there (or one byte), the way
// most decoders do. Overlong forms, surrogates and values past U+10FFFF are ill-formed.
std::string replaceInvalidUTF8(std::string_view bytes);

}  // namespace tovrin
