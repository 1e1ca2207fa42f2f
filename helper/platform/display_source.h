#pragma once
// The active displays, the screens with their camera-housing insets, display UUIDs and
// the reconfiguration callback.

#include "helper/platform/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovrin::platform {

struct DisplayListResult {
  std::int32_t error = 0;   // 0 on success
  std::uint32_t count = 0;  // with an empty buffer: how many displays; else ids written
};

struct ScreenInfo {
  std::optional<std::uint32_t> screenNumber;  // the screen's display id, when it has one
  double safeAreaTop = 0;                     // top of the unobstructed-area insets
  Size frameSize;
};

class DisplaySource {
 public:
  virtual ~DisplaySource() = default;

  // With an empty buffer, reports the number of active displays; otherwise writes up to
  // buffer.size() ids into it and reports how many it wrote.
  virtual DisplayListResult activeDisplayList(std::span<std::uint32_t> buffer) = 0;
  virtual Rect displayBounds(std::uint32_t display) = 0;
  virtual std::uint32_t mainDisplayId() = 0;
  virtual std::vector<ScreenInfo> screens() = 0;

  // The display's UUID as text; the same text the window server's space list uses as
  // the display identifier. Nothing when it cannot be had.
  virtual std::optional<std::string> displayUUID(std::uint32_t display) = 0;

  // Calls `onChange` (on any thread) whenever the displays are reconfigured.
  // Registered once, never removed.
  virtual void registerReconfigurationCallback(std::function<void()> onChange) = 0;
};

}  // namespace tovrin::platform
