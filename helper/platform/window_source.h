#pragma once
// The window server's list of on-screen windows (desktop elements excluded), front to
// back, as loosely typed records: any value may be missing or of the wrong kind, and the
// list as a whole may be unavailable, which is not the same as an empty list.

#include "helper/platform/geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
};

// Takes the records of a window list one at a time, in the list's order.
class WindowInfoSink {
 public:
  virtual ~WindowInfoSink() = default;
  virtual void expect(std::size_t /*count*/) {}  // about how many records follow
  // The record is valid only during the call.
  virtual void take(const WindowInfoRecord& record) = 0;
};

class WindowSource {
 public:
  virtual ~WindowSource() = default;
  // The on-screen windows in the platform's order, or nothing when there is no list.
  virtual std::optional<std::vector<WindowInfoRecord>> copyWindowInfo() = 0;
  // The same list handed to `sink` record by record, for a caller that keeps none of
  // them; false when there is no list, and then `sink` is given nothing. A backend whose
  // list is already in memory overrides it to build no vector of records.
  virtual bool readWindowInfo(WindowInfoSink& sink) {
    auto records = copyWindowInfo();
    if (!records) return false;
    sink.expect(records->size());
    for (const WindowInfoRecord& record : *records) sink.take(record);
    return true;
  }
  // A number that moves whenever the window list or the window server's spaces may have
  // changed, brought up to date as a list read now would be: while it stays the same,
  // both read as they did. Nothing when the backend cannot tell, which counts as a change
  // every time.
  virtual std::optional<std::uint64_t> changeCount() { return std::nullopt; }
};

}  // namespace tovrin::platform
