#include "helper/platform/x11/x11_window_source.h"

namespace tovrin::platform::x11 {

Rect frameOf(const TopLevel& window) {
  double border = 2.0 * window.border;
  return {static_cast<double>(window.x), static_cast<double>(window.y), window.width + border,
          window.height + border};
}

WindowInfoRecord windowRecord(const TopLevel& window) {
  WindowInfoRecord record;
  record.number = static_cast<std::int64_t>(window.client);
  if (window.facts.pid > 0) record.ownerPid = static_cast<std::int64_t>(window.facts.pid);
  record.bounds = InfoBounds{frameOf(window)};
  record.layer = layerOf(window.facts);
  record.isOnscreen = std::int64_t{1};
  record.alpha = window.facts.alpha;
  return record;
}

namespace {

// Builds a window's record straight in the vector: emplace_back initialises the element
// from the conversion's result itself, where push_back would move a finished record in,
// copying every value once more.
struct RecordOf {
  const TopLevel& window;
  operator WindowInfoRecord() const { return windowRecord(window); }
};

}  // namespace

std::optional<std::vector<WindowInfoRecord>> X11WindowSource::copyWindowInfo() {
  if (!desktop_.synchronise()) return std::nullopt;
  std::vector<WindowInfoRecord> records;
  records.reserve(desktop_.mirror().size());
  desktop_.mirror().forEachListed(
      [&records](const TopLevel& window) { records.emplace_back(RecordOf{window}); });
  return records;
}

std::optional<std::uint64_t> X11WindowSource::changeCount() {
  if (!desktop_.synchronise()) return std::nullopt;
  return desktop_.changeCount();
}

}  // namespace tovrin::platform::x11
