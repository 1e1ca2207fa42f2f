#pragma once
// The window server's list of on-screen windows (desktop elements excluded), front to
// back, as loosely typed records: any value may be missing or of the wrong kind, and the
// list as a whole may be unavailable, which is not the same as an empty list.

#include "helper/platform/geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin::platform {

struct InfoMissing {};
struct InfoOther {};  // present, but neither a number nor a rectangle dictionary
struct InfoBounds {
  std::optional<Rect> rect;  // a dictionary; absent when it does not convert to a rectangle
};

// One value of a window record.
using InfoValue = std::variant<InfoMissing, InfoOther, std::int64_t, double, InfoBounds>;

struct WindowInfoRecord {
  bool isDictionary = true;  // false models an element of the array that is not a record
  InfoValue number = InfoMissing{};
  InfoValue ownerPid = InfoMissing{};
  InfoValue bounds = InfoMissing{};
  InfoValue layer = InfoMissing{};
  InfoValue isOnscreen = InfoMissing{};
  InfoValue alpha = InfoMissing{};
  // Maximised or tiled by the desktop, and not in its fullscreen state.
  bool placedByDesktop = false;
};

// The owner value of a record: missing unless `pid` names a process.
inline InfoValue ownerOf(std::int64_t pid) {
  return pid > 0 ? InfoValue{pid} : InfoValue{InfoMissing{}};
}

// Takes the records of a window list one at a time, in the list's order.
class WindowInfoSink {
 public:
  virtual ~WindowInfoSink() = default;
  virtual void expect(std::size_t /*count*/) {}  // about how many records follow
  // The record is valid only during the call.
  virtual void take(const WindowInfoRecord& record) = 0;
};

// Keeps copies of the records it is given.
class WindowInfoVector final : public WindowInfoSink {
 public:
  void expect(std::size_t count) override { records.reserve(count); }
  void take(const WindowInfoRecord& record) override { records.push_back(record); }
  std::vector<WindowInfoRecord> records;
};

class WindowSource {
 public:
  virtual ~WindowSource() = default;
  // Hands `sink` the on-screen windows in the platform's order, record by record, so
  // that a caller keeping none of them has no vector of records built; false when there
  // is no list (not the same as an empty one), and then `sink` is given nothing.
  virtual bool readWindowInfo(WindowInfoSink& sink) = 0;
  // The same list as a whole, or nothing when there is no list.
  std::optional<std::vector<WindowInfoRecord>> copyWindowInfo() {
    WindowInfoVector copies;
    if (!readWindowInfo(copies)) return std::nullopt;
    return std::move(copies.records);
  }
  // A number that moves whenever the window list or the window server's spaces may have
  // changed, brought up to date as a list read now would be: while it stays the same,
  // both read as they did. Nothing when the backend cannot tell, which counts as a change
  // every time.
  virtual std::optional<std::uint64_t> changeCount() { return std::nullopt; }
};

}  // namespace tovrin::platform
