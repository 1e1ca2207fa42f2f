#pragma once
// The display source of every backend that mirrors its desktop. The mirror owner gives
// its displays in the order they are listed (each with an `id`, a `uuid` text and
// `bounds`) from `displaysFor(DisplayQuery)`, read the way its barrier allows for that
// query, and registers change callbacks with `onDisplaysChanged`. No display has a
// camera housing, so no screen reports a top inset.

#include "helper/platform/display_source.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::platform {

// What a reading of the displays is for: a count starts a reply's reading, the ids
// and the lookups of the same reply follow it.
enum class DisplayQuery { count, ids, main, lookup };

// Which display is main: the first listed, or the one at the layout's origin (the
// first when none is there).
enum class MainDisplay { first, atOrigin };

template <class Mirror>
class MirrorDisplaySource final : public DisplaySource {
 public:
  explicit MirrorDisplaySource(Mirror& mirror, MainDisplay main = MainDisplay::first)
      : mirror_(mirror), main_(main) {}

  DisplayListResult activeDisplayList(std::span<std::uint32_t> buffer) override {
    const auto& displays =
        mirror_.displaysFor(buffer.empty() ? DisplayQuery::count : DisplayQuery::ids);
    if (buffer.empty()) return {0, static_cast<std::uint32_t>(displays.size())};
    std::size_t written = std::min(buffer.size(), displays.size());
    for (std::size_t i = 0; i < written; ++i) buffer[i] = displays[i].id;
    return {0, static_cast<std::uint32_t>(written)};
  }

  Rect displayBounds(std::uint32_t display) override {
    for (const auto& entry : mirror_.displaysFor(DisplayQuery::lookup)) {
      if (entry.id == display) return entry.bounds;
    }
    return {};
  }

  std::uint32_t mainDisplayId() override {
    const auto& displays = mirror_.displaysFor(DisplayQuery::main);
    if (main_ == MainDisplay::atOrigin) {
      for (const auto& entry : displays) {
        if (entry.bounds.x == 0 && entry.bounds.y == 0) return entry.id;
      }
    }
    return displays.empty() ? 0 : displays.front().id;
  }

  std::vector<ScreenInfo> screens() override {
    std::vector<ScreenInfo> screens;
    for (const auto& entry : mirror_.displaysFor(DisplayQuery::lookup)) {
      screens.push_back({entry.id, 0.0, {entry.bounds.width, entry.bounds.height}});
    }
    return screens;
  }

  std::optional<std::string> displayUUID(std::uint32_t display) override {
    for (const auto& entry : mirror_.displaysFor(DisplayQuery::lookup)) {
      if (entry.id == display) return entry.uuid;
    }
    return std::nullopt;
  }

  void registerReconfigurationCallback(std::function<void()> onChange) override {
    mirror_.onDisplaysChanged(std::move(onChange));
  }

 private:
  Mirror& mirror_;
  const MainDisplay main_;
};

}  // namespace tovrin::platform
