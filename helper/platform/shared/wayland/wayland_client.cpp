#include "helper/platform/shared/wayland/wayland_client.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tovrin::platform::wayland {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds readInterval{250};

// Reads and dispatches what the compositor sent, waiting until `deadline` at most for
// something to come; false once the connection fails.
bool dispatchUntil(wl_display* display, Clock::time_point deadline, const bool* done) {
  for (;;) {
    if (wl_display_dispatch_pending(display) < 0) return false;
    if (done == nullptr ? false : *done) return true;
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready <= 0) {
      wl_display_cancel_read(display);
      return ready == 0 && done == nullptr;  // a timeout only fails a round trip
    }
    if (wl_display_read_events(display) < 0) return false;
    if (wl_display_dispatch_pending(display) < 0) return false;
    if (done == nullptr) return true;
    if (*done) return true;
  }
}

void onSyncDone(void* data, wl_callback*, std::uint32_t) {
  *static_cast<bool*>(data) = true;
}
const wl_callback_listener syncListener = {onSyncDone};

bool roundtrip(wl_display* display, std::chrono::milliseconds timeout) {
  bool done = false;
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &syncListener, &done);
  bool ok = dispatchUntil(display, Clock::now() + timeout, &done) && done;
  wl_callback_destroy(callback);
  return ok;
}

struct Global {
  std::uint32_t name;
  std::string interface;
  std::uint32_t version;
};

void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  static_cast<std::vector<Global>*>(data)->push_back({name, interface, version});
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

}  // namespace

std::optional<std::vector<std::string>> waylandGlobals(std::chrono::milliseconds timeout) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return std::nullopt;
  std::vector<Global> globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, &globals);
  bool ok = roundtrip(display, timeout);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!ok) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(globals.size());
  for (const Global& global : globals) names.push_back(global.interface);
  return names;
}

struct CompositorIdle::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  ext_idle_notification_v1* notification = nullptr;
  org_kde_kwin_idle* kdeIdle = nullptr;
  org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
  std::vector<Global> globals;
  std::chrono::milliseconds threshold{0};
  std::optional<Clock::time_point> idleSince;  // when the notification said idle
  Clock::time_point readAt{};                  // when the socket was last read
  bool broken = false;

  ~State() {
    if (notification != nullptr) ext_idle_notification_v1_destroy(notification);
    if (notifier != nullptr) ext_idle_notifier_v1_destroy(notifier);
    if (kdeTimeout != nullptr) org_kde_kwin_idle_timeout_release(kdeTimeout);
    if (kdeIdle != nullptr) org_kde_kwin_idle_destroy(kdeIdle);
    if (seat != nullptr) wl_seat_destroy(seat);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) wl_display_disconnect(display);
  }
};

namespace {

void markIdle(CompositorIdle::State* state) {
  // The user was last active one threshold before the notification.
  state->idleSince = Clock::now() - state->threshold;
}

void onIdled(void* data, ext_idle_notification_v1*) {
  markIdle(static_cast<CompositorIdle::State*>(data));
}
void onResumed(void* data, ext_idle_notification_v1*) {
  static_cast<CompositorIdle::State*>(data)->idleSince.reset();
}
const ext_idle_notification_v1_listener idleListener = {onIdled, onResumed};

void onKdeIdle(void* data, org_kde_kwin_idle_timeout*) {
  markIdle(static_cast<CompositorIdle::State*>(data));
}
void onKdeResumed(void* data, org_kde_kwin_idle_timeout*) {
  static_cast<CompositorIdle::State*>(data)->idleSince.reset();
}
const org_kde_kwin_idle_timeout_listener kdeListener = {onKdeIdle, onKdeResumed};

}  // namespace

CompositorIdle::CompositorIdle(std::unique_ptr<State> state) : state_(std::move(state)) {}
CompositorIdle::~CompositorIdle() = default;

std::unique_ptr<CompositorIdle> CompositorIdle::open(std::chrono::milliseconds threshold,
                                                     std::chrono::milliseconds timeout) {
  auto state = std::make_unique<State>();
  state->threshold = threshold;
  state->display = wl_display_connect(nullptr);
  if (state->display == nullptr) return nullptr;
  state->registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(state->registry, &registryListener, &state->globals);
  if (!roundtrip(state->display, timeout)) return nullptr;
  const Global *seat = nullptr, *notifier = nullptr, *kde = nullptr;
  for (const Global& global : state->globals) {
    if (global.interface == wl_seat_interface.name && seat == nullptr) seat = &global;
    if (global.interface == ext_idle_notifier_v1_interface.name) notifier = &global;
    if (global.interface == org_kde_kwin_idle_interface.name) kde = &global;
  }
  if (seat == nullptr || (notifier == nullptr && kde == nullptr)) return nullptr;
  state->seat =
      static_cast<wl_seat*>(wl_registry_bind(state->registry, seat->name, &wl_seat_interface, 1));
  auto ms = static_cast<std::uint32_t>(threshold.count());
  if (notifier != nullptr) {
    state->notifier = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(state->registry, notifier->name, &ext_idle_notifier_v1_interface, 1));
    state->notification =
        ext_idle_notifier_v1_get_idle_notification(state->notifier, ms, state->seat);
    ext_idle_notification_v1_add_listener(state->notification, &idleListener, state.get());
  } else {
    state->kdeIdle = static_cast<org_kde_kwin_idle*>(
        wl_registry_bind(state->registry, kde->name, &org_kde_kwin_idle_interface, 1));
    state->kdeTimeout = org_kde_kwin_idle_get_idle_timeout(state->kdeIdle, state->seat, ms);
    org_kde_kwin_idle_timeout_add_listener(state->kdeTimeout, &kdeListener, state.get());
  }
  if (!roundtrip(state->display, timeout)) return nullptr;
  return std::unique_ptr<CompositorIdle>(new CompositorIdle(std::move(state)));
}

std::optional<double> CompositorIdle::secondsIdle() {
  if (state_->broken) return std::nullopt;
  // The answer is coarse anyway: the socket is looked at a few times a second, not at
  // every input sample.
  auto now = Clock::now();
  if (now - state_->readAt >= readInterval) {
    state_->readAt = now;
    if (!dispatchUntil(state_->display, now, nullptr)) {
      state_->broken = true;
      return std::nullopt;
    }
  }
  if (!state_->idleSince) return 0.0;
  return std::chrono::duration<double>(Clock::now() - *state_->idleSince).count();
}

struct OutputWatch::State {
  struct Output {
    std::uint32_t name;
    wl_output* output;
    zxdg_output_v1* place = nullptr;  // its position and size in the layout
  };
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  zxdg_output_manager_v1* manager = nullptr;
  std::vector<Output> outputs;
  bool changed = false;

  ~State() {
    for (Output& output : outputs) forget(output);
    if (manager != nullptr) zxdg_output_manager_v1_destroy(manager);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) wl_display_disconnect(display);
  }

  static void forget(Output& output) {
    if (output.place != nullptr) zxdg_output_v1_destroy(output.place);
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output.output);
    } else {
      wl_output_destroy(output.output);
    }
  }

  void watchPlace(Output& output);
};

namespace {

// Every event of an output is a change; its done closes the set.
void onOutputDone(void* data) {
  static_cast<OutputWatch::State*>(data)->changed = true;
}
void onGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                std::int32_t, const char*, const char*, std::int32_t) {}
void onMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void onDone(void* data, wl_output*) {
  onOutputDone(data);
}
void onScale(void*, wl_output*, std::int32_t) {}
void onName(void*, wl_output*, const char*) {}
void onDescription(void*, wl_output*, const char*) {}
const wl_output_listener outputListener = {onGeometry, onMode, onDone,
                                           onScale,    onName, onDescription};

void onLogicalPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void onLogicalSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void onPlaceDone(void* data, zxdg_output_v1*) {
  onOutputDone(data);
}
void onPlaceName(void*, zxdg_output_v1*, const char*) {}
void onPlaceDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener placeListener = {onLogicalPosition, onLogicalSize, onPlaceDone,
                                               onPlaceName, onPlaceDescription};

void onWatchedGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
  auto* state = static_cast<OutputWatch::State*>(data);
  if (std::strcmp(interface, wl_output_interface.name) == 0) {
    // Version 2 brought the done that closes each set of events, 3 the release.
    auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface,
                                                            std::min<std::uint32_t>(version, 3)));
    wl_output_add_listener(output, &outputListener, state);
    state->outputs.push_back({name, output});
    state->watchPlace(state->outputs.back());
    state->changed = true;
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
             state->manager == nullptr) {
    // Version 1: its outputs close their own sets with a done.
    state->manager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1));
    for (OutputWatch::State::Output& output : state->outputs) state->watchPlace(output);
  }
}

void onWatchedGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto* state = static_cast<OutputWatch::State*>(data);
  auto gone = std::find_if(state->outputs.begin(), state->outputs.end(),
                           [name](const auto& output) { return output.name == name; });
  if (gone == state->outputs.end()) return;
  OutputWatch::State::forget(*gone);
  state->outputs.erase(gone);
  state->changed = true;
}
const wl_registry_listener watchedRegistryListener = {onWatchedGlobal, onWatchedGlobalRemove};

}  // namespace

void OutputWatch::State::watchPlace(Output& output) {
  if (manager == nullptr || output.place != nullptr) return;
  output.place = zxdg_output_manager_v1_get_xdg_output(manager, output.output);
  zxdg_output_v1_add_listener(output.place, &placeListener, this);
}

OutputWatch::OutputWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
OutputWatch::~OutputWatch() = default;

std::unique_ptr<OutputWatch> OutputWatch::open(std::chrono::milliseconds timeout) {
  auto state = std::make_unique<State>();
  state->display = wl_display_connect(nullptr);
  if (state->display == nullptr) return nullptr;
  state->registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(state->registry, &watchedRegistryListener, state.get());
  // The globals, then the first events of each output: what is there now is no change.
  if (!roundtrip(state->display, timeout) || !roundtrip(state->display, timeout)) return nullptr;
  state->changed = false;
  return std::unique_ptr<OutputWatch>(new OutputWatch(std::move(state)));
}

int OutputWatch::fileDescriptor() const {
  return wl_display_get_fd(state_->display);
}

OutputWatch::Read OutputWatch::read() {
  // The descriptor is waited on edge-triggered: read until nothing is left, a bounded
  // number of times (a compositor flooding the connection is read again next time).
  for (int round = 0; round < 16; ++round) {
    pollfd p{wl_display_get_fd(state_->display), POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno != EINTR) return Read::lost;
    if (ready <= 0 && round > 0) break;
    if (!dispatchUntil(state_->display, Clock::now(), nullptr)) return Read::lost;
  }
  if (!state_->changed) return Read::nothing;
  state_->changed = false;
  return Read::changed;
}

}  // namespace tovrin::platform::wayland
