#pragma once
// The key-file format of desktop entries and of the user's configuration files:
// "[Group]" headers, "key=value" entries, "#" comments. Edits keep every other line
// exactly as it was, so a file another program also writes survives our changes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform {

class DesktopKeyFile {
 public:
  // Nothing when the text is not in this format (an entry before any group, a line
  // that is neither header, entry, comment nor blank, or a zero byte).
  static std::optional<DesktopKeyFile> parse(std::string_view text);

  // The value of the first `key` in the first `group`, with its escapes undone.
  std::optional<std::string> value(std::string_view group, std::string_view key) const;
  // Replaces the value, or adds the entry (and the group) when missing.
  void setValue(std::string_view group, std::string_view key, std::string_view value);
  // Removes every `key` of `group`; true when something was removed.
  bool remove(std::string_view group, std::string_view key);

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

// The escapes of desktop-entry values: "\s" (leading space), "\n", "\t", "\r", "\\".
std::string escapeKeyFileValue(std::string_view value);
std::string unescapeKeyFileValue(std::string_view value);

}  // namespace tovrin::platform
