#pragma once
// Input on a GNOME Shell desktop: the extension's counts and password state, and the
// idle time from Mutter's IdleMonitor.

#include "helper/platform/backends/gnome/gnome_mirror.h"
#include "helper/platform/input_source.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <optional>

namespace tovrin::platform::gnome {

// Called from the input queue only. Counts come from the client's latest readings; the
// idle time is asked of IdleMonitor on a connection of its own at most twice a second
// and aged in between.
class GnomeInputSource final : public InputSource {
 public:
  explicit GnomeInputSource(GnomeMirror& client) : client_(client) {}
  ~GnomeInputSource() override;
  std::uint64_t flagsState() override;
  std::uint32_t counterForEventType(std::uint32_t type) override;
  // While a password or PIN is typed, or was at some moment since the sample before.
  bool isSecureEventInputEnabled() override { return reading_.secureInput; }
  std::optional<Point> pointerLocation() override;
  double secondsSinceLastEventType(std::uint32_t type) override;

 private:
  double idleSeconds();
  void askIdle(double now);
  void takeIdle(sd_bus_message* reply, double askedAt);
  void closeIdleBus();
  static int onIdle(sd_bus_message* reply, void* self, sd_bus_error* error);

  GnomeMirror& client_;
  InputTotals reading_;  // taken when flagsState starts a sample
  sd_bus* idleBus_ = nullptr;
  std::optional<double> idle_;  // Mutter's idle time when it was asked at idleAt_
  double idleAt_ = 0;
  double idleAskedAt_ = 0;    // when it was last asked
  bool idlePending_ = false;  // a question asked at idlePendingAt_ awaits its answer
  double idlePendingAt_ = 0;
  std::optional<double> idleOpenFailedAt_;  // when the bus last failed to open
};

}  // namespace tovrin::platform::gnome
