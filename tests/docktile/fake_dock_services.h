/*
 * Replaces the tile, settings, notifications, images, icons, log and bundle path with in-memory
 * objects. A test fills the public members with what the plug-in is to find, then reads the
 * recorded calls to see what it asked for. Notifications are delivered only when the test calls
 * `post`, synchronously on its own thread, so no waiting is needed.
 */
#pragma once
// Scripted stand-ins for what the Dock and the system give the plug-in, recording what
// it asks of them.

#include "docktile/tovrin_dock_tile_plugin.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::docktile::testing {

class FakeTile final : public DockTile {
 public:
  TileSize tileSize{128, 128};
  std::vector<ImageView> shown;  // the content view at each display

  TileSize size() const override { return tileSize; }
  void setContentView(ImageView view) override { content_ = std::move(view); }
  // Setting a view records nothing by itself. Two displays without a new view in between record
  // the same view twice.
  void display() override { shown.push_back(content_); }

 private:
  ImageView content_;
};

class FakeDefaultsReader final : public DefaultsReader {
 public:
  std::map<std::string, std::map<std::string, std::string>> suites;
  int reads = 0;

  std::unique_ptr<DefaultsSuiteReader> openSuite(std::string_view name) override {
    auto found = suites.find(std::string(name));
    // A suite missing from the map can't be opened, whereas one present without keys opens and
    // finds nothing.
    if (found == suites.end()) return nullptr;
    return std::make_unique<Suite>(found->second, reads);
  }

 private:
  // Refers to the reader's own map entry and counter, so the reader and that entry must outlive
  // it. Keys changed after opening are seen by later reads.
  struct Suite final : DefaultsSuiteReader {
    Suite(const std::map<std::string, std::string>& keys, int& reads)
        : keys_(keys), reads_(reads) {}
    std::optional<std::string> stringForKey(std::string_view key) override {
      // Lookups that find nothing count too.
      ++reads_;
      auto found = keys_.find(std::string(key));
      if (found == keys_.end()) return std::nullopt;
      return found->second;
    }
    const std::map<std::string, std::string>& keys_;
    int& reads_;
  };
};

// Registrations stay until removeObserver, whatever happens to the token, the way the
// system's center keeps them.
class FakeNotificationCenter final : public NotificationCenter {
 public:
  struct Registration {
    std::string name;
    NotificationHandler handler;
  };
  std::map<int, Registration> registrations;
  int added = 0;
  int removed = 0;

  std::unique_ptr<ObserverToken> addObserver(std::string_view name,
                                             NotificationHandler handler) override {
    ++added;
    registrations[next_] = {std::string(name), std::move(handler)};
    // Ids only go up and are not reused, so an old token can't remove a newer registration.
    return std::make_unique<Token>(next_++);
  }
  void removeObserver(ObserverToken& token) override {
    ++removed;
    // The token must come from this center's addObserver, as the cast is unchecked.
    registrations.erase(static_cast<Token&>(token).id);
  }
  // Delivers to every registration for that name, as the main queue would.
  void post(const std::string& name, const std::optional<std::string>& object) {
    // Iterating over a copy lets a handler add or remove observers. One removed during delivery is
    // still called this time; one added is not.
    auto copy = registrations;
    for (auto& [id, registration] : copy) {
      if (registration.name == name) registration.handler(object);
    }
  }

 private:
  struct Token final : ObserverToken {
    explicit Token(int token) : id(token) {}
    int id;
  };
  int next_ = 1;
};

class FakeImageFiles final : public ImageFiles {
 public:
  std::map<std::string, ImageRef> files;
  std::vector<std::string> loads;
  ImageRef load(const std::string& path) override {
    // Recorded before the lookup, so attempts at missing files are listed as well.
    loads.push_back(path);
    auto found = files.find(path);
    return found == files.end() ? nullptr : found->second;
  }
};

class FakeWorkspaceIcons final : public WorkspaceIcons {
 public:
  // One non-null image for every path, so a test can recognise the icon by its pointer.
  ImageRef icon = std::make_shared<Image>();
  std::vector<std::string> asked;
  ImageRef iconForFile(const std::string& path) override {
    asked.push_back(path);
    return icon;
  }
};

class FakeLogger final : public Logger {
 public:
  std::vector<std::string> messages;
  void log(std::string_view message) override { messages.emplace_back(message); }
};

class FakeBundleLocation final : public BundleLocation {
 public:
  std::string path = "/Applications/Tovrin.app/Contents/PlugIns/TovrinDockTile.docktile";
  std::string bundlePath() override { return path; }
};

}  // namespace tovrin::docktile::testing
