#pragma once
// The text rules of every outbound line: strings, numbers, and the object builder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// Appends the value as a JSON string, or null when absent. Only tab, newline, carriage
// return, quote, backslash and the other control characters are escaped; everything
// else (non-ASCII, DEL, "/") is copied as it is. The text written is always valid UTF-8,
// whatever the bytes: each ill-formed sequence becomes one U+FFFD, as replaceInvalidUTF8
// repairs it.
void appendJSONString(std::optional<std::string_view> value, std::string& out);

// Non-finite: null. Whole and below 9e15 in magnitude: plain integer. Otherwise the
// shortest text that reads back as the same double. Never depends on the locale.
void appendJSONNumber(double value, std::string& out);

void appendJSONInteger(std::int64_t value, std::string& out);

// The same texts written at `out`, which must have room for maxJSONNumberBytes; each
// returns the end of what it wrote. For builders that keep their own buffer.
inline constexpr std::size_t maxJSONNumberBytes = 32;
char* writeJSONNumber(double value, char* out);
char* writeJSONInteger(std::int64_t value, char* out);

// Builds one JSON object in a buffer reserved up front. Keys are plain ASCII names and
// are written without escaping; members come out in the order they were added.
class JSONObject {
 public:
  explicit JSONObject(std::size_t capacity = 160);

  JSONObject& string(std::string_view key, std::optional<std::string_view> value);
  // `int` and `bool` would be the natural names of these members; they are C++
  // keywords, hence integer and boolean.
  JSONObject& integer(std::string_view key, std::optional<std::int64_t> value);
  JSONObject& number(std::string_view key, double value);
  JSONObject& boolean(std::string_view key, bool value);
  // Appends already-valid JSON text (an array or object built with the same rules).
  JSONObject& raw(std::string_view key, std::string_view json);

  // Closes the object and hands over its text.
  std::string finish();

  // The buffer, for callers that append an array in place after key().
  std::string& text() { return text_; }
  // Writes the separator and `"key":`.
  void key(std::string_view key);

 private:
  std::string text_;
  bool empty_ = true;
};

}  // namespace tovrin
