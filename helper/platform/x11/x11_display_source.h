#pragma once
// The displays are the RandR monitors, the primary one first and main. No X screen has
// a camera housing, so no screen reports a top inset.

#include "helper/platform/display_source.h"
#include "helper/platform/x11/x11_desktop.h"

namespace tovrin::platform::x11 {

class X11DisplaySource final : public DisplaySource {
 public:
  explicit X11DisplaySource(Desktop& desktop) : desktop_(desktop) {}

  DisplayListResult activeDisplayList(std::span<std::uint32_t> buffer) override;
  Rect displayBounds(std::uint32_t display) override;
  std::uint32_t mainDisplayId() override;
  std::vector<ScreenInfo> screens() override;
  std::optional<std::string> displayUUID(std::uint32_t display) override;
  void registerReconfigurationCallback(std::function<void()> onChange) override;

 private:
  const Monitor* find(std::uint32_t display);
  Desktop& desktop_;
};

}  // namespace tovrin::platform::x11
