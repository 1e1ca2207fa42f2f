#pragma once
// Scripted stand-ins for the icon files, the shared suite and the notifications, each
// recording what the icon change asked of it.

#include "helper/platform/defaults_suite.h"
#include "helper/platform/distributed_notifications.h"
#include "helper/platform/icon_service.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovrin::testing {

class FakeIconService final : public platform::IconService {
 public:
  std::map<std::string, std::string> links;  // path -> where it really leads
  std::set<std::string> existing;            // paths that resolve to themselves
  std::set<std::string> images;              // resolved paths that decode
  bool setSucceeds = true;

  std::vector<std::string> loaded;
  // One entry per setFolderIcon call: "folder <- image path" or "folder <- none".
  std::vector<std::string> setCalls;

  std::optional<std::string> resolvedPath(const std::string& path) override {
    if (auto link = links.find(path); link != links.end()) return link->second;
    if (existing.contains(path) || images.contains(path)) return path;
    return std::nullopt;
  }
  std::optional<platform::IconImage> loadImage(const std::string& path) override {
    loaded.push_back(path);
    if (!images.contains(path)) return std::nullopt;
    return platform::IconImage{path, 64, 64};
  }
  bool setFolderIcon(const platform::IconImage* image, const std::string& folder) override {
    setCalls.push_back(folder + " <- " + (image ? image->path : std::string("none")));
    return setSucceeds;
  }
};

class FakeDefaults final : public platform::Defaults {
 public:
  std::map<std::string, std::map<std::string, std::string>> suites;
  bool opens = true;

  std::unique_ptr<platform::DefaultsSuite> openSuite(std::string_view name) override {
    if (!opens) return nullptr;
    return std::make_unique<Suite>(suites[std::string(name)]);
  }

 private:
  struct Suite final : platform::DefaultsSuite {
    explicit Suite(std::map<std::string, std::string>& keys) : keys_(keys) {}
    bool setString(std::string_view key, std::string_view value) override {
      keys_[std::string(key)] = std::string(value);
      return true;
    }
    std::map<std::string, std::string>& keys_;
  };
};

class FakeNotifications final : public platform::DistributedNotifications {
 public:
  std::vector<std::pair<std::string, std::string>> posted;  // name, object
  void post(std::string_view name, std::string_view object) override {
    posted.emplace_back(name, object);
  }
};

}  // namespace tovrin::testing
