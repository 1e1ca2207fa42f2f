#include "helper/platform/backends/gnome/gnome_input.h"

#include "helper/platform/shared/linux/session_bus.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace tovrin::platform::gnome {
namespace {

constexpr double idleRefreshSeconds = 0.5;
constexpr double idleReopenSeconds = 5.0;

// Clutter's modifier bits.
constexpr std::uint32_t clutterShift = 1u << 0, clutterLock = 1u << 1, clutterControl = 1u << 2,
                        clutterMod1 = 1u << 3, clutterMod4 = 1u << 6, clutterSuper = 1u << 26;

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

GnomeInputSource::~GnomeInputSource() {
  if (idleBus_ != nullptr) sd_bus_close_unref(idleBus_);
}

std::uint64_t GnomeInputSource::flagsState() {
  // The first question of each sample: the rest of the sample reads the same reading.
  reading_ = client_.input();
  std::uint64_t flags = 0;
  const std::uint32_t m = reading_.modifiers;
  if (m & clutterShift) flags |= eventFlagMask::shift;
  if (m & clutterLock) flags |= eventFlagMask::alphaShift;
  if (m & clutterControl) flags |= eventFlagMask::control;
  if (m & clutterMod1) flags |= eventFlagMask::alternate;
  if (m & (clutterMod4 | clutterSuper)) flags |= eventFlagMask::command;
  return flags;
}

std::uint32_t GnomeInputSource::counterForEventType(std::uint32_t type) {
  switch (type) {
    case eventType::keyDown:
      return reading_.keys;
    case eventType::leftMouseDown:
      return reading_.left;
    case eventType::rightMouseDown:
      return reading_.right;
    case eventType::otherMouseDown:
      return reading_.other;
    case eventType::scrollWheel:
      return reading_.scroll;
    default:
      return 0;
  }
}

std::optional<Point> GnomeInputSource::pointerLocation() {
  if (!reading_.havePointer) return std::nullopt;
  return Point{reading_.x, reading_.y};
}

double GnomeInputSource::secondsSinceLastEventType(std::uint32_t type) {
  std::int64_t at = 0;
  switch (type) {
    case eventType::keyDown:
      at = reading_.keyAt;
      break;
    case eventType::leftMouseDown:
      at = reading_.leftAt;
      break;
    case eventType::rightMouseDown:
      at = reading_.rightAt;
      break;
    case eventType::otherMouseDown:
      at = reading_.otherAt;
      break;
    case eventType::scrollWheel:
      at = reading_.scrollAt;
      break;
    case eventType::anyInput:
      return idleSeconds();
    default:
      return std::numeric_limits<double>::infinity();
  }
  if (at <= 0) return std::numeric_limits<double>::infinity();
  return monotonicSeconds() - double(at) / 1e6;
}

double GnomeInputSource::idleSeconds() {
  const double now = monotonicSeconds();
  // The answer to the last question, if it has come: read without waiting for it.
  if (idleBus_ != nullptr && idlePending_) {
    int processed = 0;
    while ((processed = sd_bus_process(idleBus_, nullptr)) > 0) {
    }
    if (processed < 0 || sd_bus_is_open(idleBus_) <= 0) closeIdleBus();
  }
  if (!idlePending_ && (!idle_ || now - idleAskedAt_ >= idleRefreshSeconds)) askIdle(now);
  if (!idle_) return std::numeric_limits<double>::infinity();
  return *idle_ + (now - idleAt_);
}

void GnomeInputSource::askIdle(double now) {
  idleAskedAt_ = now;
  if (idleBus_ == nullptr) {
    // A bus that did not answer is not waited for at every sample.
    if (idleOpenFailedAt_ && now - *idleOpenFailedAt_ < idleReopenSeconds) return;
    idleBus_ = openSessionBusBy(BusClock::now() + busDeadline);
    if (idleBus_ == nullptr) {
      idleOpenFailedAt_ = now;
      return;
    }
    idleOpenFailedAt_.reset();
  }
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(idleBus_, &call, "org.gnome.Mutter.IdleMonitor",
                                     "/org/gnome/Mutter/IdleMonitor/Core",
                                     "org.gnome.Mutter.IdleMonitor", "GetIdletime") >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0) {
    if (!idle_) {
      // The first answer is waited for, so the first samples know how long the user
      // has been idle; later ones are read at the sample after the question, so that
      // no sample waits on the bus.
      sd_bus_message* reply = nullptr;
      sd_bus_error error = SD_BUS_ERROR_NULL;
      if (sd_bus_call(idleBus_, call, callTimeoutMicroseconds, &error, &reply) >= 0) {
        takeIdle(reply, now);
      }
      sd_bus_error_free(&error);
      sd_bus_message_unref(reply);
      // Nothing to read otherwise, and nothing to queue up for later.
      while (sd_bus_process(idleBus_, nullptr) > 0) {
      }
    } else if (sd_bus_call_async(idleBus_, nullptr, call, &GnomeInputSource::onIdle, this,
                                 callTimeoutMicroseconds) >= 0) {
      idlePending_ = true;
      idlePendingAt_ = now;
    }
  }
  sd_bus_message_unref(call);
  if (!idlePending_ && sd_bus_is_open(idleBus_) <= 0) closeIdleBus();
}

int GnomeInputSource::onIdle(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto* source = static_cast<GnomeInputSource*>(self);
  source->idlePending_ = false;
  source->takeIdle(reply, source->idlePendingAt_);
  return 0;
}

void GnomeInputSource::takeIdle(sd_bus_message* reply, double askedAt) {
  std::uint64_t milliseconds = 0;
  if (sd_bus_message_is_method_error(reply, nullptr) == 0 &&
      sd_bus_message_read(reply, "t", &milliseconds) >= 0) {
    idle_ = double(milliseconds) / 1000.0;
    idleAt_ = askedAt;
  }
}

void GnomeInputSource::closeIdleBus() {
  sd_bus_close_unref(idleBus_);
  idleBus_ = nullptr;
  idlePending_ = false;
}

}  // namespace tovrin::platform::gnome
