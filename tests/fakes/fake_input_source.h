#pragma once
// Scripted input state: counters, flags, secure entry, pointer and seconds-since values
// set by the test, and a log of the queries in the order they were made.

#include "helper/platform/input_source.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::testing {

class FakeInputSource final : public platform::InputSource {
 public:
  std::uint64_t flags = 0;
  std::map<std::uint32_t, std::uint32_t> counters;  // by event type; missing counts 0
  bool secure = false;
  std::optional<Point> pointer;
  std::map<std::uint32_t, double> seconds;  // by event type; missing answers `otherSeconds`
  double otherSeconds = std::numeric_limits<double>::infinity();

  // Every query, e.g. "flags", "counter 10", "secure", "pointer", "since 1"; off for
  // benchmarks, which count `queries` only.
  bool logging = true;
  std::vector<std::string> log;
  std::size_t queries = 0;

  // Counter helpers in the reading's field order.
  void setCounters(std::uint32_t keys, std::uint32_t left, std::uint32_t right, std::uint32_t other,
                   std::uint32_t scrolls) {
    namespace type = platform::eventType;
    counters[type::keyDown] = keys;
    counters[type::leftMouseDown] = left;
    counters[type::rightMouseDown] = right;
    counters[type::otherMouseDown] = other;
    counters[type::scrollWheel] = scrolls;
  }
  void type(std::uint32_t keys) { counters[platform::eventType::keyDown] += keys; }

  std::vector<std::string> takeLog() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
  }

  std::uint64_t flagsState() override {
    note("flags");
    return flags;
  }
  std::uint32_t counterForEventType(std::uint32_t eventType) override {
    note("counter ", eventType);
    auto it = counters.find(eventType);
    return it == counters.end() ? 0 : it->second;
  }
  bool isSecureEventInputEnabled() override {
    note("secure");
    return secure;
  }
  std::optional<Point> pointerLocation() override {
    note("pointer");
    return pointer;
  }
  double secondsSinceLastEventType(std::uint32_t eventType) override {
    note("since ", eventType);
    auto it = seconds.find(eventType);
    return it == seconds.end() ? otherSeconds : it->second;
  }

 private:
  void note(const char* what, std::optional<std::uint32_t> eventType = std::nullopt) {
    ++queries;
    if (!logging) return;
    log.push_back(eventType ? what + std::to_string(*eventType) : std::string(what));
  }
};

}  // namespace tovrin::testing
