/*
 * Scans a key file once from top to bottom, following which group each line belongs to, and
 * returns the first match with its escapes undone. The scan continues after a match, because a
 * malformed line further down still discards the result.
 */
#include "docktile/platform/linux/key_file_reader.h"

namespace tovrin::docktile {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept; the test also keeps the
    // ++i below in range.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (char next = value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        // An unknown escape stays as written, backslash included.
        out += '\\';
        out += next;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> keyFileValue(std::string_view text, std::string_view group,
                                        std::string_view key) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  enum class Where { beforeGroups, inGroup, elsewhere, pastGroup } where = Where::beforeGroups;
  std::optional<std::string> found;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The shortest valid header is one character in brackets, so "[]" rejects the whole text.
      if (line.size() < 3 || line.back() != ']') return std::nullopt;
      bool ours = line.substr(1, line.size() - 2) == group;
      // pastGroup is final: a later group with the same name is not searched, though its lines
      // must still be well formed.
      if (where == Where::inGroup) where = Where::pastGroup;
      if (where != Where::pastGroup) where = ours ? Where::inGroup : Where::elsewhere;
      continue;
    }
    std::size_t equals = line.find('=');
    if (where == Where::beforeGroups || equals == std::string_view::npos) return std::nullopt;
    if (where == Where::inGroup && !found && trimmed(line.substr(0, equals)) == key) {
      // Only the first "=" separates, so "Icon=/a=b" gives "/a=b". Trimming comes before
      // unescaping, so a space written as "\s" at either end survives.
      found = unescaped(trimmed(line.substr(equals + 1)));
    }
  }
  return found;
}

}  // namespace tovrin::docktile
