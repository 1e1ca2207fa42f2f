#pragma once
// The installed desktop entries (.desktop files) that name applications: the id an
// application is known by, its display name and the window class it starts with.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform {

// Texts are valid UTF-8: file names and entries are bytes, ill-formed ones repaired.
struct DesktopEntry {
  std::string id;  // the file's path below its applications folder, '/' as '-', no ".desktop"
  std::optional<std::string> name;  // Name, in the user's language where the entry has it
  std::string startupWMClass;
  std::size_t folder = 0;  // the index of its applications folder, 0 the first
};

// The [Desktop Entry] group of one file, read as a key file (DesktopKeyFile: escapes
// undone). Nothing for a text that is no key file, for hidden entries and for entries of
// another type than Application. `locale` is like "de_AT.UTF-8@euro" or empty.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id,
                                              std::string_view locale);

// The desktop-entry id of a .desktop file path: relative to the first of `directories`
// that holds it, else its base name. Nothing unless the name ends in ".desktop".
std::optional<std::string> desktopIdOfPath(std::string_view path,
                                           const std::vector<std::string>& directories);

// The installed entries, read when first asked for and again after a change anywhere
// below the folders.
class DesktopEntries {
 public:
  // Folders in order of precedence: an id found in an earlier folder hides later ones.
  // Changes are looked for at most every `recheckEvery`.
  DesktopEntries(std::vector<std::string> directories, std::string locale,
                 std::chrono::milliseconds recheckEvery = std::chrono::seconds(2));
  // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS with /applications, with
  // the usual defaults; and the user's language from LC_ALL, LC_MESSAGES or LANG.
  static DesktopEntries forCurrentUser();

  const DesktopEntry* byId(std::string_view id);
  // The entry a window class names. Kinds of match, best first: StartupWMClass equal to
  // the class; the id equal to it ignoring case; the id's last dot-separated part equal
  // to it ignoring case (as for "org.gnome.Calculator" and "Calculator"); StartupWMClass
  // equal to it ignoring case (for a desktop that lower-cases classes). Among entries
  // of the best kind found, the one of the earliest folder, then the smallest id (byte
  // order) wins.
  const DesktopEntry* byWindowClass(std::string_view wmClass);
  const std::vector<std::string>& directories() const { return directories_; }

 private:
  void reloadIfChanged();
  void load();

  std::vector<std::string> directories_;
  std::string locale_;
  std::chrono::milliseconds recheckEvery_;
  std::map<std::string, DesktopEntry, std::less<>> entries_;  // in id order
  // The time stamps of every folder and entry below the folders as last read; a check
  // (when asked, at most every recheckEvery_) that finds them changed reads all again.
  std::vector<std::int64_t> stamps_;
  std::chrono::steady_clock::time_point checkedAt_{};
  bool loaded_ = false;
};

}  // namespace tovrin::platform
