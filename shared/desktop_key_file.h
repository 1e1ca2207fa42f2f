#pragma once
// The key-file format of desktop entries and of the user's configuration files:
// "[Group]" headers, "key=value" entries, "#" comments. The one reader of that format
// for the helper and the Dock tile plug-in alike, so both read a value the same way
// (escapes undone, localised keys chosen alike). Edits keep every other line exactly as
// it was, so a file another program also writes survives our changes. Texts are the
// file's bytes: a caller that needs valid UTF-8 repairs them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

class DesktopKeyFile {
 public:
  // Nothing when the text is not in this format (an entry before any group, a line
  // that is neither header, entry, comment nor blank, or a zero byte).
  static std::optional<DesktopKeyFile> parse(std::string_view text);

  // The value of the first `key` in the first `group`, with its escapes undone.
  std::optional<std::string> value(std::string_view group, std::string_view key) const;
  // The value of `key` in the user's language: `key[tag]` for the first tag of
  // localeTags(locale) the group has, else `key` itself.
  std::optional<std::string> localizedValue(std::string_view group, std::string_view key,
                                            std::string_view locale) const;
  // Replaces the value, or adds the entry (and the group) when missing.
  void setValue(std::string_view group, std::string_view key, std::string_view value);
  // Removes every `key` of `group`; true when something was removed.
  bool remove(std::string_view group, std::string_view key);

  bool hasGroup(std::string_view group) const;
  bool hasEntries() const;
  std::string text() const;

 private:
  struct Line {
    enum class Kind { other, group, entry } kind = Kind::other;
    std::string raw;    // the line as read (or as written for an edited entry)
    std::string name;   // the group's name, or the entry's key
    std::string value;  // an entry's value, still escaped
  };
  static Line entryLine(std::string_view key, std::string_view value);

  std::vector<Line> lines_;
};

// The value of the first `key` in the first `group` of a whole text, as value() reads
// it; nothing when it is missing or the text is not in this format.
std::optional<std::string> keyFileValue(std::string_view text, std::string_view group,
                                        std::string_view key);

// The tags a locale like "de_AT.UTF-8@euro" looks for, best first: de_AT@euro, de_AT,
// de@euro, de. None for "", "C" and "POSIX".
std::vector<std::string> localeTags(std::string_view locale);

// The escapes of desktop-entry values: "\s" (leading space), "\n", "\t", "\r", "\\".
std::string escapeKeyFileValue(std::string_view value);
std::string unescapeKeyFileValue(std::string_view value);

}  // namespace tovrin
