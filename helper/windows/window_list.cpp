#include "helper/windows/window_list.h"

#include <cmath>
#include <limits>

namespace tovrin {
namespace {

using platform::InfoValue;

// The value as a signed 64-bit integer when it is a number. Fractions are cut toward
// zero; out-of-range and not-a-number values saturate rather than overflow.
std::optional<std::int64_t> integerOf(const InfoValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  if (const auto* d = std::get_if<double>(&value)) {
    if (std::isnan(*d)) return 0;
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // The maximum is 2^63 - 1, so 2^63 itself must already saturate. The lower test is strict
    // because -2^63 fits.
    if (*d >= limit) return std::numeric_limits<std::int64_t>::max();
    if (*d < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(*d);
  }
  return std::nullopt;
}

std::optional<double> floatOf(const InfoValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return std::nullopt;
}

std::optional<bool> truthOf(const InfoValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i != 0;
  if (const auto* d = std::get_if<double>(&value)) return *d != 0;
  return std::nullopt;
}

std::optional<Rect> rectOf(const InfoValue& value) {
  if (const auto* b = std::get_if<platform::InfoBounds>(&value)) return b->rect;
  return std::nullopt;
}

std::optional<WindowEntry> entryOf(const platform::WindowInfoRecord& record) {
  if (!record.isDictionary) return std::nullopt;
  auto wid = integerOf(record.number);
  if (!wid) return std::nullopt;
  auto pid = integerOf(record.ownerPid);
  if (!pid) return std::nullopt;
  auto frame = rectOf(record.bounds);
  if (!frame) return std::nullopt;

  WindowEntry entry;
  entry.wid = *wid;
  entry.pid = static_cast<std::int32_t>(*pid);
  entry.frame = *frame;
  entry.layer = integerOf(record.layer).value_or(0);
  entry.onScreen = truthOf(record.isOnscreen).value_or(true);
  entry.alpha = floatOf(record.alpha).value_or(1.0);
  entry.placedByDesktop = record.placedByDesktop;
  return entry;
}

// Keeps the entries of the well-formed records as they come.
class EntrySink final : public platform::WindowInfoSink {
 public:
  explicit EntrySink(std::vector<WindowEntry>& windows) : windows_(windows) {}
  // Only reserves room; the list's length still comes from the records kept.
  void expect(std::size_t count) override { windows_.reserve(count); }
  void take(const platform::WindowInfoRecord& record) override {
    if (auto entry = entryOf(record)) windows_.push_back(*entry);
  }

 private:
  std::vector<WindowEntry>& windows_;
};

}  // namespace

std::optional<std::vector<WindowEntry>> readWindowList(platform::WindowSource& source) {
  std::vector<WindowEntry> windows;
  EntrySink sink(windows);
  // A failed read discards whatever the sink had already taken, while a successful read without
  // usable records gives an empty list.
  if (!source.readWindowInfo(sink)) return std::nullopt;
  return windows;
}

}  // namespace tovrin
