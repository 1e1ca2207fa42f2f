/*
 * Repairs bytes into valid UTF-8 in one pass from left to right. At each position
 * replaceInvalidUTF8 asks wellFormedUTF8Length what starts there, then either copies that sequence
 * or appends one replacement character and skips the reported prefix. Both steps are at least one
 * byte, so the loop always advances.
 */
#include "helper/text/replace_invalid_utf8.h"

#include <cstddef>

namespace tovrin {
namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

std::size_t wellFormedUTF8Length(std::string_view bytes, std::size_t at, std::size_t& prefix) {
  // Read without a bounds check: `at` must be below bytes.size().
  const auto lead = static_cast<unsigned char>(bytes[at]);
  prefix = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  // Bounds of the second byte, which exclude overlongs, surrogates and > U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= bytes.size()) return 0;
    const auto byte = static_cast<unsigned char>(bytes[at + i]);
    const bool fits = i == 1 ? byte >= low && byte <= high : isContinuation(byte);
    if (!fits) return 0;
    // Counts the bytes that fitted. E2 82 41 ends with prefix 2, so 41 is decoded afresh; ED A0
    // ends with prefix 1.
    prefix = i + 1;
  }
  return length;
}

std::string replaceInvalidUTF8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t prefix = 0;
    const std::size_t length = wellFormedUTF8Length(bytes, at, prefix);
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      text.append(replacementCharacterUTF8);
      at += prefix;
    }
  }
  return text;
}

}  // namespace tovrin
