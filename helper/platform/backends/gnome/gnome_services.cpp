#include "helper/platform/backends/gnome/gnome_services.h"

#include "helper/platform/shared/linux/accessibility_bus.h"
#include "helper/platform/shared/linux/mirror_window_server.h"

#include "helper/platform/shared/linux/session_bus.h"

#include <systemd/sd-bus.h>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace tovrin::platform::gnome {
namespace {

constexpr std::int64_t fullscreenSpace = 4;
constexpr double idleRefreshSeconds = 0.5;
constexpr double idleReopenSeconds = 5.0;
// Long enough for a busy session bus, short enough that "inputAccess" never stalls.
constexpr std::uint64_t permissionTimeoutMicroseconds = 500'000;

// Clutter's modifier bits.
constexpr std::uint32_t clutterShift = 1u << 0, clutterLock = 1u << 1, clutterControl = 1u << 2,
                        clutterMod1 = 1u << 3, clutterMod4 = 1u << 6, clutterSuper = 1u << 26;

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Asks `method` of a service on a connection of its own, without starting the service;
// true when it answers, and `check` (if any) likes the reply.
bool answers(const char* destination, const char* path, const char* interface, const char* method,
             const char* signature, const std::function<bool(sd_bus_message*)>& check,
             const char* argument = nullptr) {
  // Connecting and the call share one deadline.
  const BusClock::time_point deadline =
      BusClock::now() + std::chrono::microseconds(permissionTimeoutMicroseconds);
  sd_bus* bus = openSessionBusBy(deadline);
  if (bus == nullptr) return false;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool answered = false;
  if (sd_bus_message_new_method_call(bus, &call, destination, path, interface, method) >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0 &&
      (argument == nullptr || sd_bus_message_append(call, signature, argument) >= 0) &&
      sd_bus_call(bus, call, microsecondsLeft(deadline), &error, &reply) >= 0) {
    answered = !check || check(reply);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_close_unref(bus);  // nothing is left to send: no flush
  return answered;
}

}  // namespace

// --- windows, displays, window server ------------------------------------------------

std::unique_ptr<WindowServerLoader> makeGnomeWindowServer(ShellClient& client,
                                                          std::function<bool()> captured) {
  MirrorWindowServerParts parts;
  parts.spaces = [&client]() -> std::optional<std::vector<SpaceRecord>> {
    if (!client.synchronise()) return std::nullopt;
    const std::vector<GnomeDisplay>& displays = client.displays();
    std::vector<Rect> bounds;
    bounds.reserve(displays.size());
    for (const GnomeDisplay& display : displays) bounds.push_back(display.bounds);
    std::vector<bool> fullscreen = fullscreenDisplays(client.state(), bounds);
    std::vector<SpaceRecord> spaces(displays.size());
    for (std::size_t i = 0; i < displays.size(); ++i) {
      spaces[i].displayIdentifier = displays[i].uuid;
      spaces[i].currentSpaceType = fullscreen[i] ? fullscreenSpace : 0;
    }
    return spaces;
  };
  parts.dock = [&client]() -> std::optional<Rect> {
    if (!client.synchronise()) return std::nullopt;
    return reservedStrip(client.state());
  };
  parts.captured = std::move(captured);
  return std::make_unique<MirrorWindowServer>(std::move(parts));
}

// --- applications ----------------------------------------------------------------------

std::vector<WindowNaming> shellWindowNamings(ShellClient& client, pid_t pid) {
  std::vector<WindowNaming> windows;
  const ShellState& state = client.state();
  constexpr std::string_view suffix = ".desktop";
  for (std::uint64_t id : state.stack()) {
    const ShellWindow* window = state.find(id);
    if (window == nullptr || window->pid != pid) continue;
    // The Shell makes up ids ("window:N") for windows of no desktop entry.
    std::string_view appId = window->appId;
    appId = appId.size() > suffix.size() && appId.ends_with(suffix)
                ? appId.substr(0, appId.size() - suffix.size())
                : std::string_view();
    windows.push_back({std::string(appId), window->wmClass});
  }
  return windows;
}

// --- workspace events ------------------------------------------------------------------

GnomeWorkspaceEvents::GnomeWorkspaceEvents(asio::io_context& mainLoop, Applications& apps)
    : events_(
          mainLoop, [&apps](pid_t pid) { return apps.runningApplication(pid); },
          lastingUnfocusedSeconds) {}

void GnomeWorkspaceEvents::update(const ShellState& state, bool initial) {
  DesktopActivity activity;
  activity.initial = initial;
  for (const ShellWindow* window : state.onScreen()) {
    if (window->pid > 0 && layerOf(*window) == 0) activity.applicationPids.push_back(window->pid);
  }
  activity.activePid = state.focusedPid();
  if (state.size() > 0 || !state.monitors().empty()) activity.space = state.workspace();
  events_.update(activity);
}

// --- input -----------------------------------------------------------------------------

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

ActivityToken GnomeInputActivity::begin(std::uint64_t, std::string_view) {
  std::lock_guard lock(mutex_);
  const ActivityToken token = ++next_;
  live_.insert(token);
  if (live_.size() == 1) post(true);
  return token;
}

void GnomeInputActivity::end(ActivityToken token) {
  std::lock_guard lock(mutex_);
  if (live_.erase(token) == 0) return;  // unknown or already ended
  if (live_.empty()) post(false);
}

void GnomeInputActivity::post(bool on) {
  asio::post(mainLoop_, [client = &client_, on] { client->setCounting(on); });
}

bool GnomePermissions::preflightPostEventAccess() {
  return answers(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "s",
      [](sd_bus_message* reply) {
        int owned = 0;
        return sd_bus_message_read(reply, "b", &owned) >= 0 && owned != 0;
      },
      "org.gnome.Mutter.RemoteDesktop");
}

bool GnomePermissions::isProcessTrusted() {
  return accessibilityBusAnswers();
}

}  // namespace tovrin::platform::gnome
