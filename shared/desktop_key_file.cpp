#include "shared/desktop_key_file.h"

#include <algorithm>

namespace tovrin {
namespace {

std::string_view trimmed(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

std::vector<std::string> localeTags(std::string_view locale) {
  std::vector<std::string> tags;
  if (locale.empty() || locale == "C" || locale == "POSIX") return tags;
  std::string_view modifier;
  if (auto at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at);
    locale = locale.substr(0, at);
  }
  if (auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
  std::string_view language = locale.substr(0, locale.find('_'));
  auto add = [&tags](std::string tag) {
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  };
  if (!modifier.empty()) add(std::string(locale) + std::string(modifier));
  add(std::string(locale));
  if (!modifier.empty()) add(std::string(language) + std::string(modifier));
  add(std::string(language));
  return tags;
}

std::string escapeKeyFileValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        out += i == 0 ? "\\s" : " ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string unescapeKeyFileValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char next = value[++i];
    switch (next) {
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
      default:  // not an escape we know: keep both characters
        out += '\\';
        out += next;
    }
  }
  return out;
}

std::optional<DesktopKeyFile> DesktopKeyFile::parse(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  DesktopKeyFile file;
  bool inGroup = false;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view raw = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    Line line;
    line.raw = std::string(raw);
    std::string_view content = trimmed(raw);
    if (content.empty() || content.front() == '#') {
      file.lines_.push_back(std::move(line));
      continue;
    }
    if (content.front() == '[') {
      std::string_view name = content.substr(1);
      if (name.empty() || name.back() != ']') return std::nullopt;
      name.remove_suffix(1);
      if (name.empty() || name.find_first_of("[]") != std::string_view::npos ||
          hasControlCharacter(name)) {
        return std::nullopt;
      }
      line.kind = Line::Kind::group;
      line.name = std::string(name);
      inGroup = true;
      file.lines_.push_back(std::move(line));
      continue;
    }
    std::size_t equals = content.find('=');
    if (!inGroup || equals == std::string_view::npos) return std::nullopt;
    std::string_view key = trimmed(content.substr(0, equals));
    if (key.empty() || hasControlCharacter(key)) return std::nullopt;
    line.kind = Line::Kind::entry;
    line.name = std::string(key);
    line.value = std::string(trimmed(content.substr(equals + 1)));
    file.lines_.push_back(std::move(line));
  }
  return file;
}

std::optional<std::string> DesktopKeyFile::value(std::string_view group,
                                                 std::string_view key) const {
  bool inGroup = false;
  bool seenGroup = false;
  for (const Line& line : lines_) {
    if (line.kind == Line::Kind::group) {
      if (seenGroup) break;  // only the first group of that name counts
      inGroup = line.name == group;
      seenGroup = inGroup;
    } else if (inGroup && line.kind == Line::Kind::entry && line.name == key) {
      return unescapeKeyFileValue(line.value);
    }
  }
  return std::nullopt;
}

std::optional<std::string> DesktopKeyFile::localizedValue(std::string_view group,
                                                          std::string_view key,
                                                          std::string_view locale) const {
  for (const std::string& tag : localeTags(locale)) {
    std::string localized = std::string(key) + "[" + tag + "]";
    if (auto found = value(group, localized)) return found;
  }
  return value(group, key);
}

std::optional<std::string> keyFileValue(std::string_view text, std::string_view group,
                                        std::string_view key) {
  std::optional<DesktopKeyFile> file = DesktopKeyFile::parse(text);
  if (!file) return std::nullopt;
  return file->value(group, key);
}

DesktopKeyFile::Line DesktopKeyFile::entryLine(std::string_view key, std::string_view value) {
  std::string escaped = escapeKeyFileValue(value);
  Line line;
  line.kind = Line::Kind::entry;
  line.raw = std::string(key) + "=" + escaped;
  line.name = std::string(key);
  line.value = escaped;
  return line;
}

void DesktopKeyFile::setValue(std::string_view group, std::string_view key,
                              std::string_view value) {
  // Find the first group of that name, and within it the key or the last entry.
  std::optional<std::size_t> header;
  std::size_t insertAt = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Line::Kind::group) {
      if (header) break;
      if (line.name == group) {
        header = i;
        insertAt = i + 1;
      }
    } else if (header && line.kind == Line::Kind::entry) {
      if (line.name == key) {
        lines_[i] = entryLine(key, value);
        return;
      }
      insertAt = i + 1;
    }
  }
  if (header) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), entryLine(key, value));
    return;
  }
  if (!lines_.empty() && !trimmed(lines_.back().raw).empty()) lines_.push_back(Line{});
  Line groupLine;
  groupLine.kind = Line::Kind::group;
  // Appended rather than concatenated: GCC 12 at -O3 misreads "[" + string as overlapping.
  groupLine.raw.append("[").append(group).append("]");
  groupLine.name = std::string(group);
  lines_.push_back(std::move(groupLine));
  lines_.push_back(entryLine(key, value));
}

bool DesktopKeyFile::remove(std::string_view group, std::string_view key) {
  bool inGroup = false;
  bool removed = false;
  std::erase_if(lines_, [&](const Line& line) {
    if (line.kind == Line::Kind::group) inGroup = line.name == group;
    bool match = inGroup && line.kind == Line::Kind::entry && line.name == key;
    removed = removed || match;
    return match;
  });
  return removed;
}

bool DesktopKeyFile::hasGroup(std::string_view group) const {
  return std::any_of(lines_.begin(), lines_.end(), [group](const Line& line) {
    return line.kind == Line::Kind::group && line.name == group;
  });
}

bool DesktopKeyFile::hasEntries() const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [](const Line& line) { return line.kind == Line::Kind::entry; });
}

std::string DesktopKeyFile::text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.raw;
    out += '\n';
  }
  return out;
}

}  // namespace tovrin
