#include "docktile/platform/linux/xdg_defaults_reader.h"

#include "docktile/platform/linux/small_file.h"
#include "shared/desktop_key_file.h"

namespace tovrin::docktile {
namespace {

class XdgSuiteReader final : public DefaultsSuiteReader {
 public:
  XdgSuiteReader(std::string file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}

  // Read at each call: the helper may have written the suite since.
  std::optional<std::string> stringForKey(std::string_view key) override {
    std::optional<std::string> text = readSmallFile(file_);
    if (!text) return std::nullopt;  // missing, unreadable: no value
    return keyFileValue(*text, name_, key);
  }

 private:
  std::string file_;
  std::string name_;
};

}  // namespace

std::unique_ptr<DefaultsSuiteReader> XdgDefaultsReader::openSuite(std::string_view name) {
  // The name becomes a single file name, and a slash would lead into another folder.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return nullptr;
  }
  std::optional<std::string> folder = userConfigFolder();
  if (!folder) return nullptr;
  // With HOME=/home/u and no XDG_CONFIG_HOME, suite "a.b" is read from /home/u/.config/a.b.conf,
  // group "[a.b]".
  return std::make_unique<XdgSuiteReader>(*folder + "/" + std::string(name) + ".conf",
                                          std::string(name));
}

}  // namespace tovrin::docktile
