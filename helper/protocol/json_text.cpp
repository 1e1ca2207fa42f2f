#include "helper/protocol/json_text.h"

#include "helper/protocol/decimal_digits.h"
#include "helper/text/replace_invalid_utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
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

char* writeLongDecimal(std::uint32_t value, char* out) {
  const std::uint32_t high = value / 10000;
  out = decimal::putUpToSixDigits(out, high);
  std::uint64_t t = (value - high * 10000) * std::uint64_t{42949673};  // 2^32 / 100, rounded up
  out = decimal::putPair(out, t >> 32);
  return decimal::putNextPair(out, t);
}

char* writeJSONInteger(std::int64_t value, char* out) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;  // well defined for the most negative value too
  }
  if (magnitude <= 0xffffffffu) return writeDecimal(static_cast<std::uint32_t>(magnitude), out);
  // Beyond 32 bits: the digits two at a time from the end of a buffer of their own, so
  // the divisions do not wait on one another as a digit-by-digit loop's would.
  char digits[20];
  char* start = std::end(digits);
  while (magnitude >= 100) {
    start -= 2;
    decimal::putPair(start, magnitude % 100);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    start -= 2;
    decimal::putPair(start, magnitude);
  } else {
    *--start = static_cast<char>('0' + magnitude);
  }
  const auto length = static_cast<std::size_t>(std::end(digits) - start);
  std::memcpy(out, start, length);
  return out + length;
}

char* writeJSONNumber(double value, char* out) {
  if (!std::isfinite(value)) {
    return std::copy_n("null", 4, out);
  }
  if (std::fabs(value) < 9e15) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) return writeJSONInteger(whole, out);  // -0.0 too
    // Frames in points are mostly whole, halves or quarters. Below 2^32 in magnitude a
    // multiple of 1/8 is written exactly in at most three decimals, and no text with
    // fewer digits reads back as the same double, so this is the shortest text, as
    // std::to_chars would give it; only faster.
    const double eighths = value * 8;
    if (std::fabs(value) < 4294967296.0 && std::trunc(eighths) == eighths) {
      // Each fraction padded to four bytes, so it is stored in one piece.
      static constexpr char fractions[][4] = {"", "125", "25", "375", "5", "625", "75", "875"};
      static constexpr unsigned char fractionBytes[] = {0, 3, 2, 3, 1, 3, 2, 3};
      const auto count = static_cast<std::int64_t>(eighths);
      const std::uint64_t magnitude = static_cast<std::uint64_t>(count < 0 ? -count : count);
      *out = '-';
      out += count < 0;
      out = writeDecimal(static_cast<std::uint32_t>(magnitude / 8), out);
      *out++ = '.';
      std::memcpy(out, fractions[magnitude % 8], 4);
      return out + fractionBytes[magnitude % 8];
    }
  }
  // Shortest round-trip text; std::to_chars never looks at the locale.
  return std::to_chars(out, out + maxJSONNumberBytes, value).ptr;
}

void appendJSONInteger(std::int64_t value, std::string& out) {
  char buffer[maxJSONNumberBytes];
  out.append(buffer, writeJSONInteger(value, buffer));
}

void appendJSONNumber(double value, std::string& out) {
  char buffer[maxJSONNumberBytes];
  out.append(buffer, writeJSONNumber(value, buffer));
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
