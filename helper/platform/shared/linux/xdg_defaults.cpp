#include "helper/platform/shared/linux/xdg_defaults.h"

#include "helper/platform/shared/linux/small_files.h"
#include "shared/desktop_key_file.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace tovrin::platform {
namespace {

std::optional<std::string> absoluteEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;  // relative values are ignored
  return std::string(value);
}

std::optional<std::string> homeFolder() {
  if (auto home = absoluteEnvironment("HOME")) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

class XdgSuite final : public DefaultsSuite {
 public:
  XdgSuite(std::string folder, std::string name)
      : folder_(std::move(folder)), file_(folder_ + "/" + name + ".conf"), name_(std::move(name)) {}

  bool setString(std::string_view key, std::string_view value) override {
    std::string text;
    SmallFileRead read = readSmallFile(file_, text);
    // An unreadable or foreign file is not ours to overwrite: nothing is stored.
    if (read == SmallFileRead::failed) return false;
    std::optional<DesktopKeyFile> suite =
        DesktopKeyFile::parse(read == SmallFileRead::read ? text : "");
    if (!suite) return false;
    suite->setValue(name_, key, value);
    return makeFolders(folder_, 0700) && replaceFile(file_, suite->text(), 0600);
  }

 private:
  std::string folder_;
  std::string file_;
  std::string name_;
};

}  // namespace

std::optional<std::string> userConfigFolder() {
  if (auto config = absoluteEnvironment("XDG_CONFIG_HOME")) return config;
  if (auto home = homeFolder()) return *home + "/.config";
  return std::nullopt;
}

std::unique_ptr<DefaultsSuite> XdgDefaults::openSuite(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return nullptr;
  }
  std::optional<std::string> folder = userConfigFolder();
  if (!folder) return nullptr;
  return std::make_unique<XdgSuite>(*folder, std::string(name));
}

}  // namespace tovrin::platform
