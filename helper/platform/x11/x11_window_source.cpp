#include "helper/platform/x11/x11_window_source.h"

namespace tovrin::platform::x11 {

Rect frameOf(const TopLevel& window) {
  double border = 2.0 * window.border;
  return {static_cast<double>(window.x), static_cast<double>(window.y), window.width + border,
          window.height + border};
}

void fillRecord(WindowInfoRecord& record, const TopLevel& window) {
  record.isDictionary = true;
  record.number = static_cast<std::int64_t>(window.client);
  if (window.facts.pid > 0) {
    record.ownerPid = static_cast<std::int64_t>(window.facts.pid);
  } else {
    record.ownerPid = InfoMissing{};
  }
  record.bounds = InfoBounds{frameOf(window)};
  record.layer = layerOf(window.facts);
  record.isOnscreen = std::int64_t{1};
  record.alpha = window.facts.alpha;
}

namespace {

class RecordVector final : public WindowInfoSink {
 public:
  void expect(std::size_t count) override { records.reserve(count); }
  void take(const WindowInfoRecord& record) override { records.push_back(record); }
  std::vector<WindowInfoRecord> records;
};

}  // namespace

std::optional<std::vector<WindowInfoRecord>> X11WindowSource::copyWindowInfo() {
  RecordVector sink;
  if (!readWindowInfo(sink)) return std::nullopt;
  return std::move(sink.records);
}

// One record, refilled for each window: its values keep their kinds from one window to
// the next, so each is overwritten in place instead of the whole record being cleared.
bool X11WindowSource::readWindowInfo(WindowInfoSink& sink) {
  if (!desktop_.synchronise()) return false;
  sink.expect(desktop_.mirror().size());
  WindowInfoRecord record;
  desktop_.mirror().forEachListed([&](const TopLevel& window) {
    fillRecord(record, window);
    sink.take(record);
  });
  return true;
}

std::optional<std::uint64_t> X11WindowSource::changeCount() {
  if (!desktop_.synchronise()) return std::nullopt;
  return desktop_.changeCount();
}

}  // namespace tovrin::platform::x11
