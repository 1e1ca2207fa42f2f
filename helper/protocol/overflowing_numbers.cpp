#include "helper/protocol/overflowing_numbers.h"

#include <locale.h>
#include <cmath>
#include <cstdlib>

namespace tovrin {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isNumberByte(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJSONNumber(std::string_view token) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    return i - start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == token.size();
}

bool overflowsDouble(std::string_view token) {
  // Only an exponent or more digits than DBL_MAX has can take a number out of range.
  bool exponent = token.find_first_of("eE") != std::string_view::npos;
  if (!exponent && token.size() <= 309) return false;
  // The "C" locale, whatever the process's: the decimal point is always '.'.
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  std::string copy(token);
  return std::isinf(strtod_l(copy.c_str(), nullptr, cLocale));
}

}  // namespace

std::optional<std::string> replaceOverflowingNumbers(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text before this index is already in `out`
  bool replaced = false;
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '"') inString = false;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      ++i;
      continue;
    }
    if (!isDigit(c) && c != '-') {
      ++i;
      continue;
    }
    // In valid JSON a number is never followed directly by one of these bytes, so this
    // is exactly the token a JSON lexer sees.
    std::size_t end = i;
    while (end < text.size() && isNumberByte(text[end])) ++end;
    std::string_view token = text.substr(i, end - i);
    if (isJSONNumber(token) && overflowsDouble(token)) {
      out.append(text.substr(copied, i - copied));
      out += "[]";
      copied = end;
      replaced = true;
    }
    i = end;
  }
  if (!replaced) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace tovrin
