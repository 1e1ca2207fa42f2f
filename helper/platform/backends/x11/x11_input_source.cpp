#include "helper/platform/backends/x11/x11_input_source.h"

#include "helper/platform/backends/x11/x11_input_keyboard.h"

#include <xcb/screensaver.h>

#include <algorithm>
#include <ctime>
#include <limits>

namespace tovrin::platform::x11 {
namespace {

std::optional<InputKind> kindOfEventType(std::uint32_t type) {
  switch (type) {
    case eventType::keyDown:
      return InputKind::keys;
    case eventType::leftMouseDown:
      return InputKind::left;
    case eventType::rightMouseDown:
      return InputKind::right;
    case eventType::otherMouseDown:
      return InputKind::other;
    case eventType::scrollWheel:
      return InputKind::scrolls;
    default:
      return std::nullopt;
  }
}

// Each idle-time request wakes the server, which on a virtual machine costs about as
// much as a whole sample; twice a second is plenty for a figure that moves in seconds.
constexpr std::int64_t idleRefreshNs = 500'000'000;
// Past one sample at the slowest rate (1 per second), the answer is from another spell.
constexpr std::int64_t maxIdleAnswerAgeNs = 1'500'000'000;

std::int64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

std::uint64_t eventFlagsOfModifiers(std::uint32_t xkbModifiers) {
  std::uint64_t flags = 0;
  if ((xkbModifiers & XCB_MOD_MASK_SHIFT) != 0) flags |= eventFlagMask::shift;
  if ((xkbModifiers & XCB_MOD_MASK_LOCK) != 0) flags |= eventFlagMask::alphaShift;
  if ((xkbModifiers & XCB_MOD_MASK_CONTROL) != 0) flags |= eventFlagMask::control;
  if ((xkbModifiers & XCB_MOD_MASK_1) != 0) flags |= eventFlagMask::alternate;
  if ((xkbModifiers & XCB_MOD_MASK_4) != 0) flags |= eventFlagMask::command;
  return flags;
}

std::unique_ptr<X11InputSource> X11InputSource::open(const std::string& displayName,
                                                     std::shared_ptr<RawInputCounters> counters,
                                                     double reconnectSeconds) {
  if (displayName.empty()) return nullptr;
  return std::unique_ptr<X11InputSource>(new X11InputSource(
      displayName, std::move(counters), static_cast<std::int64_t>(reconnectSeconds * 1e9)));
}

X11InputSource::X11InputSource(const std::string& displayName,
                               std::shared_ptr<RawInputCounters> counters, std::int64_t reconnectNs)
    : connector_(displayName), reconnectNs_(reconnectNs), counters_(std::move(counters)) {
  // Taken up by the first query, which comes only once counting is on.
  connector_.begin();
}

Connection* X11InputSource::live() {
  if (connection_ && connection_->broken()) {
    connection_.reset();
    idle_.reset();
    pendingIdle_.reset();
    nextAttemptNs_ = monotonicNanoseconds() + reconnectNs_;
  }
  if (!connection_) {
    if (auto outcome = connector_.collect()) {
      if (*outcome) setUp(std::move(*outcome));
      if (!connection_) nextAttemptNs_ = monotonicNanoseconds() + reconnectNs_;
    } else if (!connector_.busy() && monotonicNanoseconds() >= nextAttemptNs_) {
      connector_.begin();
    }
  }
  return connection_.get();
}

void X11InputSource::setUp(std::unique_ptr<Connection> connection) {
  xcb_connection_t* c = connection->get();
  prefetchExtensions(c, {keyboardExtension(), &xcb_screensaver_id});
  haveKeyboardExtension_ = useKeyboardExtension(c);
  haveScreenSaver_ = extensionPresent(c, &xcb_screensaver_id);
  if (!connection->broken()) connection_ = std::move(connection);
}

std::uint64_t X11InputSource::flagsState() {
  if (counters_) {
    if (std::optional<std::uint8_t> modifiers = counters_->modifiers()) {
      lastFlags_ = eventFlagsOfModifiers(*modifiers);
      return lastFlags_;
    }
  }
  Connection* connection = live();
  if (!connection) return lastFlags_;
  if (!haveKeyboardExtension_) return 0;
  if (auto modifiers = readKeyboardModifiers(connection->get()).modifiers) {
    lastFlags_ = eventFlagsOfModifiers(*modifiers);
  }
  return lastFlags_;
}

std::uint32_t X11InputSource::counterForEventType(std::uint32_t type) {
  std::optional<InputKind> kind = kindOfEventType(type);
  if (!kind || !counters_) return 0;
  return counters_->count(*kind);
}

std::optional<Point> X11InputSource::pointerLocation() {
  Connection* connection = live();
  if (!connection) return std::nullopt;
  xcb_connection_t* c = connection->get();
  auto pointer = take(c, xcb_query_pointer(c, connection->root()), xcb_query_pointer_reply);
  if (!pointer) return std::nullopt;
  return Point{static_cast<double>(pointer->root_x), static_cast<double>(pointer->root_y)};
}

double X11InputSource::secondsSinceLastEventType(std::uint32_t type) {
  if (type == eventType::anyInput) return secondsSinceAnyInput();
  std::optional<InputKind> kind = kindOfEventType(type);
  if (!kind || !counters_) return std::numeric_limits<double>::infinity();
  return counters_->secondsSinceLast(*kind);
}

// The server's idle time, asked at most every idleRefreshNs and read a sample after it
// was asked, aged by the time since; never more than the time since the last key or
// click counted. So only input the counters do not see (pointer motion) reaches the
// answer late, by at most one refresh. An answer older than maxIdleAnswerAgeNs
// (counting was off since) is not trusted: the call then waits for a fresh one.
double X11InputSource::secondsSinceAnyInput() {
  Connection* connection = live();
  // No server, no user.
  if (!connection) return std::numeric_limits<double>::infinity();
  xcb_connection_t* c = connection->get();
  // Nothing is selected here, but the server tells every client of keymap changes;
  // once per sample, without a system call, so they cannot pile up.
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) std::free(event);
  if (!haveScreenSaver_) return secondsSinceAnyCounted();
  const std::int64_t now = monotonicNanoseconds();
  auto answer = [](const xcb_screensaver_query_info_reply_t& info) {
    return static_cast<double>(info.ms_since_user_input) / 1000.0;
  };
  if (pendingIdle_) {
    if (now - pendingIdleAskedNs_ <= maxIdleAnswerAgeNs) {
      auto info = take(c, xcb_screensaver_query_info_cookie_t{*pendingIdle_},
                       xcb_screensaver_query_info_reply);
      idle_.reset();
      if (info) idle_ = IdleAnswer{answer(*info), pendingIdleAskedNs_};
    } else {
      xcb_discard_reply(c, *pendingIdle_);
    }
    pendingIdle_.reset();
  }
  if (!idle_ || now - idle_->askedNs > maxIdleAnswerAgeNs) {
    idle_.reset();
    auto info = take(c, xcb_screensaver_query_info(c, connection_->root()),
                     xcb_screensaver_query_info_reply);
    // No answer: the server is gone, and so is the user.
    if (!info) return std::numeric_limits<double>::infinity();
    idle_ = IdleAnswer{answer(*info), now};
  } else if (now - idle_->askedNs >= idleRefreshNs) {
    pendingIdle_ = xcb_screensaver_query_info(c, connection_->root()).sequence;
    pendingIdleAskedNs_ = now;
    xcb_flush(c);
  }
  const double aged = idle_->seconds + static_cast<double>(now - idle_->askedNs) / 1e9;
  return std::min(aged, secondsSinceAnyCounted());
}

double X11InputSource::secondsSinceAnyCounted() const {
  double seconds = std::numeric_limits<double>::infinity();
  if (!counters_) return seconds;
  for (std::size_t kind = 0; kind < inputKindCount; ++kind) {
    seconds = std::min(seconds, counters_->secondsSinceLast(static_cast<InputKind>(kind)));
  }
  return seconds;
}

}  // namespace tovrin::platform::x11
