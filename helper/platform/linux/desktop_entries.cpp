/*
 * Builds a map from desktop-entry id to parsed entry out of an ordered list of folders, and
 * answers lookups by id or by window class from it. A lookup first lets reloadIfChanged compare
 * the folders' modification times with the ones seen last; when they differ, load clears the map
 * and walks the folders again. For each file, desktopIdOfPath makes the id and parseDesktopEntry
 * the entry. The pointers handed out point into the map, so they hold only until a later lookup
 * reloads it.
 */
#include "helper/platform/linux/desktop_entries.h"

#include "helper/platform/linux/small_files.h"
#include "helper/text/replace_invalid_utf8.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tovrin::platform {
namespace {

constexpr std::uintmax_t maxEntryBytes = 256 * 1024;
constexpr auto recheckEvery = std::chrono::seconds(2);

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower takes only unsigned char values or EOF, so a byte above 0x7f must not arrive
           // as a negative char.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "de_AT.UTF-8@euro" gives the keys tried in order: de_AT@euro, de_AT, de@euro, de.
std::vector<std::string> localeKeys(std::string_view locale) {
  std::vector<std::string> keys;
  if (locale.empty() || locale == "C" || locale == "POSIX") return keys;
  std::string_view modifier;
  // The modifier comes off first, with its '@', because it stands behind the codeset and would
  // otherwise be cut away with it at the dot.
  if (auto at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at);
    locale = locale.substr(0, at);
  }
  if (auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
  std::string_view language = locale.substr(0, locale.find('_'));
  // "de" has no territory, so locale and language are the same text and the second add is dropped.
  auto add = [&keys](std::string key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  };
  if (!modifier.empty()) add(std::string(locale) + std::string(modifier));
  add(std::string(locale));
  if (!modifier.empty()) add(std::string(language) + std::string(modifier));
  add(std::string(language));
  return keys;
}

// A folder that stat can't reach counts as -1, so its appearing or vanishing changes the stamps
// like any edit.
std::int64_t stampOf(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id,
                                              std::string_view locale) {
  DesktopEntry entry;
  entry.id = std::move(id);
  std::vector<std::string> keys = localeKeys(locale);
  // With the keys {de_AT, de} the rank starts at 3, meaning no name yet. A plain Name makes it 2,
  // Name[de] 1 and Name[de_AT] 0; only a lower rank replaces the name, so the order of the lines
  // does not matter.
  std::size_t bestRank =
      keys.size() + 1;  // rank of the Name found so far; plain Name is keys.size()
  bool inGroup = false;
  bool seenGroup = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (inGroup) break;  // only the first group matters
      inGroup = line == "[Desktop Entry]";
      seenGroup = seenGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    if (key == "Hidden" && value == "true") return std::nullopt;
    if (key == "Type" && value != "Application") return std::nullopt;
    if (key == "StartupWMClass") entry.startupWMClass = std::string(value);
    if (key == "Name" && bestRank > keys.size()) {
      entry.name = replaceInvalidUTF8(value);
      bestRank = keys.size();
    } else if (key.starts_with("Name[") && key.ends_with("]")) {
      // "Name[de]" has 8 characters, so 8 - 6 = 2 are left for the tag; the shortest key that gets
      // here, "Name[]", gives an empty one.
      std::string_view tag = key.substr(5, key.size() - 6);
      for (std::size_t rank = 0; rank < keys.size() && rank < bestRank; ++rank) {
        if (keys[rank] == tag) {
          entry.name = replaceInvalidUTF8(value);
          bestRank = rank;
          break;
        }
      }
    }
  }
  if (!seenGroup) return std::nullopt;
  return entry;
}

std::optional<std::string> desktopIdOfPath(std::string_view path,
                                           const std::vector<std::string>& directories) {
  constexpr std::string_view suffix = ".desktop";
  if (path.size() <= suffix.size() || !path.ends_with(suffix)) return std::nullopt;
  std::string_view relative;
  for (const std::string& directory : directories) {
    std::string prefix = directory;
    // Without the closing slash, /usr/share/applications would also claim a path in
    // /usr/share/applications-old.
    if (!prefix.ends_with('/')) prefix += '/';
    if (path.starts_with(prefix)) {
      relative = path.substr(prefix.size());
      break;
    }
  }
  if (relative.empty()) {
    std::size_t slash = path.rfind('/');
    relative = slash == std::string_view::npos ? path : path.substr(slash + 1);
  }
  // The suffix holds no slash, so neither cut above can have taken a part of it. A file named just
  // ".desktop" is left empty here and gets no id.
  relative.remove_suffix(suffix.size());
  if (relative.empty() || relative.find("..") != std::string_view::npos) return std::nullopt;
  std::string id = replaceInvalidUTF8(relative);
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

DesktopEntries::DesktopEntries(std::vector<std::string> directories, std::string locale)
    : directories_(std::move(directories)), locale_(std::move(locale)) {}

DesktopEntries DesktopEntries::forCurrentUser() {
  std::vector<std::string> directories;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Relative values are passed over: a relative XDG_DATA_HOME falls back to HOME.
  if (dataHome != nullptr && *dataHome == '/') {
    directories.push_back(std::string(dataHome) + "/applications");
  } else if (home != nullptr && *home == '/') {
    directories.push_back(std::string(home) + "/.local/share/applications");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string dirs =
      dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
  std::stringstream list(dirs);
  for (std::string dir; std::getline(list, dir, ':');) {
    if (!dir.empty() && dir.front() == '/') directories.push_back(dir + "/applications");
  }
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  return DesktopEntries(std::move(directories), std::move(locale));
}

void DesktopEntries::load() {
  entries_.clear();
  namespace fs = std::filesystem;
  for (const std::string& directory : directories_) {
    std::error_code error;
    fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      // Files up to three folders down are read, as in a/b/c/x.desktop, whose depth is 3; the
      // limit also bounds the walk.
      if (it.depth() > 3) {
        it.disable_recursion_pending();
        continue;
      }
      std::error_code fileError;
      if (!it->is_regular_file(fileError)) continue;
      std::string path = it->path().string();
      // Only the folder being walked is passed, so the id is relative to it even when another
      // listed folder contains it.
      auto id = desktopIdOfPath(path, {directory});
      // The first folder that gave an entry for this id keeps it, and the later file isn't even
      // read.
      if (!id || entries_.contains(*id)) continue;
      // Entries are often links (into a package's or a sandbox's own folder); they are
      // followed, but only a regular file is read.
      std::string text;
      if (readSmallFile(path, text, maxEntryBytes, Links::follow) != SmallFileRead::read) continue;
      if (auto entry = parseDesktopEntry(text, *id, locale_))
        entries_.emplace(*id, std::move(*entry));
    }
  }
}

void DesktopEntries::reloadIfChanged() {
  auto now = std::chrono::steady_clock::now();
  if (loaded_ && now - checkedAt_ < recheckEvery) return;
  checkedAt_ = now;
  // The stamps are taken before load, so a folder that changes during the walk differs at the next
  // check and is read again.
  std::vector<std::int64_t> stamps;
  for (const std::string& directory : directories_) stamps.push_back(stampOf(directory));
  if (loaded_ && stamps == stamps_) return;
  stamps_ = std::move(stamps);
  loaded_ = true;
  load();
}

const DesktopEntry* DesktopEntries::byId(std::string_view id) {
  reloadIfChanged();
  auto found = entries_.find(std::string(id));
  return found == entries_.end() ? nullptr : &found->second;
}

const DesktopEntry* DesktopEntries::byWindowClass(std::string_view wmClass) {
  // An entry without StartupWMClass holds an empty text there, which an empty class would match.
  if (wmClass.empty()) return nullptr;
  reloadIfChanged();
  for (const auto& [id, entry] : entries_) {
    if (entry.startupWMClass == wmClass) return &entry;
  }
  // A suffix match is only remembered, since a whole id that equals the class may still come later
  // in the map, whose order is not fixed.
  const DesktopEntry* bySuffix = nullptr;
  for (const auto& [id, entry] : entries_) {
    if (equalsIgnoringCase(id, wmClass)) return &entry;
    std::size_t dot = id.rfind('.');
    if (dot != std::string::npos && bySuffix == nullptr &&
        equalsIgnoringCase(std::string_view(id).substr(dot + 1), wmClass)) {
      bySuffix = &entry;
    }
  }
  return bySuffix;
}

}  // namespace tovrin::platform
