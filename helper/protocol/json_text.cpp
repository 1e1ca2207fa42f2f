#include "helper/protocol/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace tovrin {
namespace {

constexpr std::array<bool, 256> makeNeedsEscape() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 32; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}
constexpr std::array<bool, 256> needsEscape = makeNeedsEscape();

void appendEscaped(unsigned char c, std::string& out) {
  switch (c) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    default: break;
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
  // Copy runs of plain bytes whole; only the bytes that need it are escaped. Bytes of
  // multi-byte UTF-8 sequences are all >= 128 and never need escaping.
  const char* run = value->data();
  const char* end = run + value->size();
  for (const char* p = run; p != end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (!needsEscape[c]) continue;
    out.append(run, p);
    appendEscaped(c, out);
    run = p + 1;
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
