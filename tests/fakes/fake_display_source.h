#pragma once
// Scripted displays and screens. Counts each platform call, and keeps the
// reconfiguration callback so a test can fire it, from any thread.

#include "helper/platform/display_source.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovrin::testing {

class FakeDisplaySource final : public platform::DisplaySource {
 public:
  struct Display {
    std::uint32_t id = 0;
    Rect bounds;
  };

  std::vector<Display> active;                   // in the platform's order
  std::vector<platform::ScreenInfo> screenList;  // in the platform's order
  std::map<std::uint32_t, std::string> uuids;
  std::uint32_t mainId = 1;

  // Failures of the two display-list queries, and a count the filling call reports
  // in place of the number of ids it wrote.
  std::int32_t countError = 0;
  std::int32_t listError = 0;
  std::optional<std::uint32_t> reportedCount;

  int countCalls = 0;  // list queries with an empty buffer: one per full reading
  int listCalls = 0;
  int boundsCalls = 0;
  int mainCalls = 0;
  int screenCalls = 0;
  int uuidCalls = 0;
  int registrations = 0;

  // A display with its screen; a positive `topInset` gives the screen a camera housing.
  void addDisplay(std::uint32_t id, Rect bounds, double topInset = 0) {
    active.push_back({id, bounds});
    screenList.push_back({id, topInset, Size{bounds.width, bounds.height}});
  }

  // What the platform would do on a reconfiguration; callable from any thread once
  // the callback is registered.
  void fireReconfiguration() {
    if (onChange_) onChange_();
  }
  bool observed() const { return static_cast<bool>(onChange_); }

  platform::DisplayListResult activeDisplayList(std::span<std::uint32_t> buffer) override {
    if (buffer.empty()) {
      ++countCalls;
      if (countError != 0) return {countError, 0};
      return {0, static_cast<std::uint32_t>(active.size())};
    }
    ++listCalls;
    if (listError != 0) return {listError, 0};
    std::size_t n = std::min(buffer.size(), active.size());
    for (std::size_t i = 0; i < n; ++i) buffer[i] = active[i].id;
    return {0, reportedCount.value_or(static_cast<std::uint32_t>(n))};
  }

  Rect displayBounds(std::uint32_t display) override {
    ++boundsCalls;
    for (const auto& d : active)
      if (d.id == display) return d.bounds;
    return {};
  }

  std::uint32_t mainDisplayId() override {
    ++mainCalls;
    return mainId;
  }

  std::vector<platform::ScreenInfo> screens() override {
    ++screenCalls;
    return screenList;
  }

  std::optional<std::string> displayUUID(std::uint32_t display) override {
    ++uuidCalls;
    auto it = uuids.find(display);
    if (it == uuids.end()) return std::nullopt;
    return it->second;
  }

  void registerReconfigurationCallback(std::function<void()> onChange) override {
    ++registrations;
    onChange_ = std::move(onChange);
  }

 private:
  std::function<void()> onChange_;
};

}  // namespace tovrin::testing
