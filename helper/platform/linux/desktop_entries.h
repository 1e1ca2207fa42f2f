#pragma once
// The installed desktop entries (.desktop files) that name applications: the id an
// application is known by, its display name and the window class it starts with.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrin::platform {

// Texts are valid UTF-8: file names and entries are bytes, ill-formed ones repaired.
struct DesktopEntry {
  std::string id;  // the file's path below its applications folder, '/' as '-', no ".desktop"
  std::optional<std::string> name;  // Name, in the user's language where the entry has it
  std::string startupWMClass;
};

// The [Desktop Entry] group of one file. Nothing for hidden entries and for entries of
// another type than Application. `locale` is like "de_AT.UTF-8@euro" or empty.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id,
                                              std::string_view locale);

// The desktop-entry id of a .desktop file path: relative to the first of `directories`
// that holds it, else its base name. Nothing unless the name ends in ".desktop".
std::optional<std::string> desktopIdOfPath(std::string_view path,
                                           const std::vector<std::string>& directories);

class DesktopEntries {
 public:
  // Folders in order of precedence: an id found in an earlier folder hides later ones.
  DesktopEntries(std::vector<std::string> directories, std::string locale);
  // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS with /applications, with
  // the usual defaults; and the user's language from LC_ALL, LC_MESSAGES or LANG.
  static DesktopEntries forCurrentUser();

  const DesktopEntry* byId(std::string_view id);
  // StartupWMClass equal to the class, else an id equal to it ignoring case (or whose
  // last dot-separated part is, as for "org.gnome.Calculator" and "Calculator").
  const DesktopEntry* byWindowClass(std::string_view wmClass);
  const std::vector<std::string>& directories() const { return directories_; }

 private:
  void reloadIfChanged();
  void load();

  std::vector<std::string> directories_;
  std::string locale_;
  std::unordered_map<std::string, DesktopEntry> entries_;
  std::vector<std::int64_t> stamps_;
  std::chrono::steady_clock::time_point checkedAt_{};
  bool loaded_ = false;
};

}  // namespace tovrin::platform
