#include "helper/platform/shared/linux/desktop_entries.h"

#include "helper/platform/shared/linux/small_files.h"
#include "helper/text/replace_invalid_utf8.h"
#include "shared/desktop_key_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tovrin::platform {
namespace {

constexpr std::uintmax_t maxEntryBytes = std::uintmax_t{256} * 1024;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

constexpr int maxFolderDepth = 3;  // applications/a/b/c/name.desktop at most

std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Calls `visit` for each .desktop file below `directory` (links followed), at most
// maxFolderDepth folders down, and `folder` for the directory and each folder below it.
template <class Visit, class Folder>
void walkApplications(const std::string& directory, Visit visit, Folder folder) {
  namespace fs = std::filesystem;
  folder(directory);
  std::error_code error;
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied,
                                      error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code fileError;
    if (it->is_directory(fileError)) {
      if (it.depth() >= maxFolderDepth) {
        it.disable_recursion_pending();
      } else {
        folder(it->path().string());
      }
    } else if (it->path().extension() == ".desktop" && it->is_regular_file(fileError)) {
      visit(it->path().string());
    }
  }
}

// What changes when an entry is added, removed or rewritten anywhere below the folders:
// the modification time of every folder (adding, removing, renaming) and of every entry
// (rewriting in place), with its size.
std::vector<std::int64_t> stampsOf(const std::vector<std::string>& directories) {
  std::vector<std::int64_t> stamps;
  auto stampOf = [&stamps](const std::string& path, bool withSize) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      stamps.push_back(-1);
      return;
    }
    stamps.push_back(nanoseconds(info.st_mtim));
    if (withSize) stamps.push_back(static_cast<std::int64_t>(info.st_size));
  };
  for (const std::string& directory : directories) {
    walkApplications(
        directory, [&](const std::string& file) { stampOf(file, true); },
        [&](const std::string& folder) { stampOf(folder, false); });
  }
  return stamps;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id,
                                              std::string_view locale) {
  constexpr std::string_view group = "Desktop Entry";
  std::optional<DesktopKeyFile> file = DesktopKeyFile::parse(text);
  if (!file || !file->hasGroup(group)) return std::nullopt;
  if (file->value(group, "Hidden") == "true") return std::nullopt;
  if (auto type = file->value(group, "Type"); type && *type != "Application") return std::nullopt;
  DesktopEntry entry;
  entry.id = std::move(id);
  if (auto name = file->localizedValue(group, "Name", locale))
    entry.name = replaceInvalidUTF8(*name);
  entry.startupWMClass = file->value(group, "StartupWMClass").value_or("");
  return entry;
}

std::optional<std::string> desktopIdOfPath(std::string_view path,
                                           const std::vector<std::string>& directories) {
  constexpr std::string_view suffix = ".desktop";
  if (path.size() <= suffix.size() || !path.ends_with(suffix)) return std::nullopt;
  std::string_view relative;
  for (const std::string& directory : directories) {
    std::string prefix = directory;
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
  relative.remove_suffix(suffix.size());
  if (relative.empty() || relative.find("..") != std::string_view::npos) return std::nullopt;
  std::string id = replaceInvalidUTF8(relative);
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

DesktopEntries::DesktopEntries(std::vector<std::string> directories, std::string locale,
                               std::chrono::milliseconds recheckEvery)
    : directories_(std::move(directories)),
      locale_(std::move(locale)),
      recheckEvery_(recheckEvery) {}

DesktopEntries DesktopEntries::forCurrentUser() {
  std::vector<std::string> directories;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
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
  for (std::size_t folder = 0; folder < directories_.size(); ++folder) {
    const std::string& directory = directories_[folder];
    walkApplications(
        directory,
        [&](const std::string& path) {
          auto id = desktopIdOfPath(path, {directory});
          if (!id || entries_.contains(*id)) return;
          // Entries are often links (into a package's or a sandbox's own folder); they
          // are followed, but only a regular file is read.
          std::string text;
          if (readSmallFile(path, text, maxEntryBytes, Links::follow) != SmallFileRead::read)
            return;
          if (auto entry = parseDesktopEntry(text, *id, locale_)) {
            entry->folder = folder;
            entries_.emplace(*id, std::move(*entry));
          }
        },
        [](const std::string&) {});
  }
}

void DesktopEntries::reloadIfChanged() {
  auto now = std::chrono::steady_clock::now();
  if (loaded_ && now - checkedAt_ < recheckEvery_) return;
  checkedAt_ = now;
  std::vector<std::int64_t> stamps = stampsOf(directories_);
  if (loaded_ && stamps == stamps_) return;
  stamps_ = std::move(stamps);
  loaded_ = true;
  load();
}

const DesktopEntry* DesktopEntries::byId(std::string_view id) {
  reloadIfChanged();
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second;
}

const DesktopEntry* DesktopEntries::byWindowClass(std::string_view wmClass) {
  if (wmClass.empty()) return nullptr;
  reloadIfChanged();
  // How well an entry matches: 0 by StartupWMClass, 1 by its whole id, 2 by the last
  // dot-separated part of its id, 3 by StartupWMClass ignoring case (KWin 5 hands out
  // X11 classes lower-cased); 4 not at all.
  auto matchOf = [wmClass](const DesktopEntry& entry) {
    if (entry.startupWMClass == wmClass) return 0;
    if (equalsIgnoringCase(entry.id, wmClass)) return 1;
    std::size_t dot = entry.id.rfind('.');
    if (dot != std::string::npos &&
        equalsIgnoringCase(std::string_view(entry.id).substr(dot + 1), wmClass))
      return 2;
    if (!entry.startupWMClass.empty() && equalsIgnoringCase(entry.startupWMClass, wmClass))
      return 3;
    return 4;
  };
  // In id order: of equal match and folder, the first seen has the smallest id.
  const DesktopEntry* best = nullptr;
  int bestMatch = 4;
  for (const auto& [id, entry] : entries_) {
    int match = matchOf(entry);
    if (match < bestMatch || (match == bestMatch && match < 4 && entry.folder < best->folder)) {
      best = &entry;
      bestMatch = match;
    }
  }
  return best;
}

}  // namespace tovrin::platform
