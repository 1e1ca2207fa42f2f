#pragma once
// A scripted window list: the records the platform would give, or no list at all.

#include "helper/platform/window_source.h"
#include "helper/windows/window_entry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovrin::testing {

// The record the platform gives for a well-formed window.
inline platform::WindowInfoRecord windowRecord(const WindowEntry& w) {
  platform::WindowInfoRecord r;
  r.number = w.wid;
  r.ownerPid = static_cast<std::int64_t>(w.pid);
  r.bounds = platform::InfoBounds{w.frame};
  r.layer = w.layer;
  r.isOnscreen = static_cast<std::int64_t>(w.onScreen ? 1 : 0);
  r.alpha = w.alpha;
  return r;
}

class FakeWindowSource final : public platform::WindowSource {
 public:
  // nullopt: the platform gives no list.
  std::optional<std::vector<platform::WindowInfoRecord>> records =
      std::vector<platform::WindowInfoRecord>{};
  int calls = 0;
  // What changeCount() answers: nothing (the backend cannot tell) unless a test sets it;
  // once set, every change of the list made here moves it.
  std::optional<std::uint64_t> changes;

  void setWindows(const std::vector<WindowEntry>& windows) {
    records.emplace();
    for (const auto& w : windows) records->push_back(windowRecord(w));
    if (changes) ++*changes;
  }
  void setNoList() {
    records.reset();
    if (changes) ++*changes;
  }

  bool readWindowInfo(platform::WindowInfoSink& sink) override {
    ++calls;
    if (!records) return false;
    sink.expect(records->size());
    for (const auto& record : *records) sink.take(record);
    return true;
  }
  std::optional<std::uint64_t> changeCount() override { return changes; }
};

}  // namespace tovrin::testing
