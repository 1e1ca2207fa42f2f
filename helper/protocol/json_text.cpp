#include "helper/protocol/json_text.h"

#include "helper/text/replace_invalid_utf8.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace tovrin {
namespace {

// How the string writer treats each byte: copied as it is, escaped, or the lead (or a
// stray continuation) of a multi-byte sequence, copied only once it is checked.
enum ByteClass : unsigned char { plainByte, escapedByte, nonASCIIByte };

constexpr std::array<ByteClass, 256> makeByteClasses() {
  std::array<ByteClass, 256> table{};
  for (int c = 0; c < 32; ++c) table[c] = escapedByte;
  table['"'] = escapedByte;
  table['\\'] = escapedByte;
  for (int c = 0x80; c < 256; ++c) table[c] = nonASCIIByte;
  return table;
}
constexpr std::array<ByteClass, 256> byteClasses = makeByteClasses();

// True when none of the eight bytes is below 32, a quote, a backslash or above 127: the
// whole word belongs to a run that is copied unchanged.
inline bool plainWord(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highBits = 0x8080808080808080u;
  const std::uint64_t quotes = word ^ (ones * '"');
  const std::uint64_t backslashes = word ^ (ones * '\\');
  // A byte below n leaves its high bit in (x - n) & ~x; n = 1 finds zero bytes.
  const std::uint64_t special = ((word - ones * 32) & ~word) | ((quotes - ones) & ~quotes) |
                                ((backslashes - ones) & ~backslashes) | word;
  return (special & highBits) == 0;
}

void appendEscaped(unsigned char c, std::string& out) {
  switch (c) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  static constexpr char hex[] = "0123456789abcdef";
  const char escaped[] = {'\\', 'u', '0', '0', c < 16 ? '0' : '1', hex[c & 0xf]};
  out.append(escaped, sizeof escaped);
}

}  // namespace

void appendJSONString(std::optional<std::string_view> value, std::string& out) {
  if (!value) {
    out += "null";
    return;
  }
  out += '"';
  // Runs of plain text, well-formed multi-byte sequences included, are copied whole;
  // escapes and repairs interrupt them. Whatever bytes come in, what goes out is valid
  // UTF-8: an ill-formed sequence is written as U+FFFD.
  const std::string_view bytes = *value;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* run = begin;
  const char* p = begin;
  while (p != end) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (!plainWord(word)) break;
      p += 8;
    }
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    switch (byteClasses[c]) {
      case plainByte:
        ++p;
        break;
      case escapedByte:
        out.append(run, p);
        appendEscaped(c, out);
        run = ++p;
        break;
      case nonASCIIByte: {
        std::size_t prefix = 0;
        const auto at = static_cast<std::size_t>(p - begin);
        if (const std::size_t length = wellFormedUTF8Length(bytes, at, prefix); length > 0) {
          p += length;
        } else {
          out.append(run, p);
          out += replacementCharacterUTF8;
          run = p += prefix;
        }
        break;
      }
    }
  }
  out.append(run, end);
  out += '"';
}

void appendJSONInteger(std::int64_t value, std::string& out) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendJSONNumber(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (std::round(value) == value && std::fabs(value) < 9e15) {
    appendJSONInteger(static_cast<std::int64_t>(value), out);  // -0.0 becomes 0
    return;
  }
  // Shortest round-trip text; std::to_chars never looks at the locale.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

JSONObject::JSONObject(std::size_t capacity) {
  text_.reserve(capacity);
  text_ += '{';
}

void JSONObject::key(std::string_view key) {
  if (empty_) {
    empty_ = false;
  } else {
    text_ += ',';
  }
  text_ += '"';
  text_ += key;
  text_ += "\":";
}

JSONObject& JSONObject::string(std::string_view key, std::optional<std::string_view> value) {
  this->key(key);
  appendJSONString(value, text_);
  return *this;
}

JSONObject& JSONObject::integer(std::string_view key, std::optional<std::int64_t> value) {
  this->key(key);
  if (value) {
    appendJSONInteger(*value, text_);
  } else {
    text_ += "null";
  }
  return *this;
}

JSONObject& JSONObject::number(std::string_view key, double value) {
  this->key(key);
  appendJSONNumber(value, text_);
  return *this;
}

JSONObject& JSONObject::boolean(std::string_view key, bool value) {
  this->key(key);
  text_ += value ? "true" : "false";
  return *this;
}

JSONObject& JSONObject::raw(std::string_view key, std::string_view json) {
  this->key(key);
  text_ += json;
  return *this;
}

std::string JSONObject::finish() {
  text_ += '}';
  return std::move(text_);
}

}  // namespace tovrin
