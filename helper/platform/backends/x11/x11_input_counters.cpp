#include "helper/platform/backends/x11/x11_input_counters.h"

#include "helper/platform/backends/x11/x11_input_keyboard.h"

#include <xcb/xinput.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>

namespace tovrin::platform::x11 {
namespace {

std::int64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// XI 2.1 and later deliver raw events whatever grabs are active; 2.0 would lose
// everything typed into a window that grabbed the keyboard.
constexpr std::uint32_t wantedInputMajor = 2;
constexpr std::uint32_t wantedInputMinor = 2;

}  // namespace

std::optional<InputKind> kindOfButton(std::uint32_t button) {
  switch (button) {
    case 0:
      return std::nullopt;
    case 1:
      return InputKind::left;
    case 3:
      return InputKind::right;
    case 4:
    case 5:
    case 6:
    case 7:
      return InputKind::scrolls;
    default:
      return InputKind::other;
  }
}

std::unique_ptr<RawInputCounters> RawInputCounters::open(const std::string& displayName,
                                                         double reconnectSeconds) {
  if (displayName.empty()) return nullptr;
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return nullptr;
  return std::unique_ptr<RawInputCounters>(
      new RawInputCounters(displayName, static_cast<std::int64_t>(reconnectSeconds * 1e9), wake));
}

RawInputCounters::RawInputCounters(const std::string& displayName, std::int64_t reconnectNs,
                                   int wakeFd)
    : reconnectNs_(reconnectNs), wakeFd_(wakeFd), connector_(displayName) {
  connector_.begin();
  thread_ = std::thread([this] { run(); });
}

void RawInputCounters::takeUp() {
  std::optional<std::unique_ptr<Connection>> outcome = connector_.collect();
  if (!outcome) return;
  firstAttempt_ = false;
  if (*outcome) setUp(std::move(*outcome));
  if (!connection_) nextAttemptNs_ = monotonicNanoseconds() + reconnectNs_;
}

void RawInputCounters::setUp(std::unique_ptr<Connection> connection) {
  xcb_connection_t* c = connection->get();
  prefetchExtensions(c, {&xcb_input_id, keyboardExtension()});
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
  if (extension == nullptr || extension->present == 0) return;
  // The server only speaks XI2 to a client that said which version it knows.
  auto version = take(c, xcb_input_xi_query_version(c, wantedInputMajor, wantedInputMinor),
                      xcb_input_xi_query_version_reply);
  if (!version || version->major_version < 2) return;
  inputOpcode_ = extension->major_opcode;
  keyboardFirstEvent_ = useKeyboardExtension(c) ? keyboardFirstEvent(c) : 0;
  // Core map changes reach every client; XKB's only those that ask. Asked before the
  // map is read, so that no change falls between.
  if (keyboardFirstEvent_ != 0) awaitCheck(c, selectKeymapChanges(c));
  modifierKeys_ = ModifierKeys::read(c);
  if (connection->broken()) return;
  connection_ = std::move(connection);
  if (listening_) select(true);
}

void RawInputCounters::lose() {
  connection_.reset();
  modifiers_.store(-1, std::memory_order_relaxed);
  nextAttemptNs_ = monotonicNanoseconds() + reconnectNs_;
}

RawInputCounters::~RawInputCounters() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  thread_.join();
  ::close(wakeFd_);
}

void RawInputCounters::setListening(bool on) {
  std::unique_lock lock(mutex_);
  wantListening_ = on;
  const std::uint64_t ticket = ++requested_;
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  applied_.wait_for(lock, std::chrono::seconds(1), [&] { return done_ >= ticket || stop_; });
}

double RawInputCounters::secondsSinceLast(InputKind kind) const {
  const std::int64_t last = lastNs_[static_cast<std::size_t>(kind)].load(std::memory_order_relaxed);
  if (last == 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(monotonicNanoseconds() - last) / 1e9;
}

void RawInputCounters::run() {
  for (;;) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
    int timeoutMs = -1;
    if (connection_) {
      fds[1].fd = connection_->fileDescriptor();
    } else if (connector_.busy()) {
      fds[1].fd = connector_.readyDescriptor();
    } else {
      const std::int64_t left = nextAttemptNs_ - monotonicNanoseconds();
      timeoutMs = left <= 0 ? 0 : static_cast<int>(left / 1'000'000 + 1);
    }
    if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return;

    if ((fds[0].revents & POLLIN) != 0) {
      std::uint64_t ignored = 0;
      (void)!::read(wakeFd_, &ignored, sizeof ignored);
      std::unique_lock lock(mutex_);
      if (stop_) return;
      const bool want = wantListening_;
      const std::uint64_t ticket = requested_;
      lock.unlock();
      // The first request finds the server that answers at once: the first connection
      // is waited for, within the bound, before listening is switched.
      if (firstAttempt_) {
        firstAttempt_ = false;
        if (connector_.waitFinished(replyTimeoutMs)) takeUp();
      }
      if (want != listening_) apply(want);
      lock.lock();
      done_ = ticket;
      applied_.notify_all();
    }

    if (connection_ && fds[1].revents != 0) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->get())) {
        count(event);
        std::free(event);
      }
      // The server went away: the counters stop moving until a new one answers.
      if (connection_->broken()) lose();
    } else if (!connection_) {
      takeUp();
      if (!connection_ && !connector_.busy() && monotonicNanoseconds() >= nextAttemptNs_) {
        connector_.begin();
      }
    }
  }
}

void RawInputCounters::apply(bool listen) {
  modifiers_.store(-1, std::memory_order_relaxed);
  if (!connection_) {
    listening_ = listen;
    return;
  }
  // Events that arrive while the change is under way belong to the spell that is
  // running: after the selection when switching on, before it when switching off.
  if (listen) listening_ = true;
  select(listen);
  listening_ = listen;
}

void RawInputCounters::select(bool listen) {
  xcb_connection_t* c = connection_->get();
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         listen ? std::uint32_t{XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS}
                : 0u};
  const xcb_void_cookie_t raw =
      xcb_input_xi_select_events_checked(c, connection_->root(), 1, &mask.head);
  if (keyboardFirstEvent_ != 0) awaitCheck(c, selectModifierChanges(c, listen));
  awaitCheck(c, raw);
  if (listen && keyboardFirstEvent_ != 0) {
    // Asked after the selection, so no change falls between the answer and the events.
    const ModifierState state = readKeyboardModifiers(c);
    modifierSequence_ = state.sequence;
    if (state.modifiers) modifiers_.store(*state.modifiers, std::memory_order_relaxed);
  }
  // Waiting for the answers read every event sent before them into xcb's queue,
  // where poll() cannot see them.
  drainQueued();
  if (connection_->broken()) lose();
}

void RawInputCounters::drainQueued() {
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_->get())) {
    count(event);
    std::free(event);
  }
}

void RawInputCounters::count(const xcb_generic_event_t* event) {
  if (isKeymapChange(event, keyboardFirstEvent_)) {
    // At once, so the presses queued behind the change are judged by the new map.
    modifierKeys_ = ModifierKeys::read(connection_->get());
    return;
  }
  if (!listening_) return;
  if (std::optional<std::uint8_t> modifiers = modifiersOfEvent(event, keyboardFirstEvent_)) {
    // A change the server made before it answered the last request is in that answer.
    if (event->full_sequence >= modifierSequence_) {
      modifiers_.store(*modifiers, std::memory_order_relaxed);
    }
    return;
  }
  if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return;
  const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
  if (generic->extension != inputOpcode_) return;
  std::optional<InputKind> kind;
  if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
    // Only whether the key is a modifier; which key it was is none of our business.
    const auto* key = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
    if (modifierKeys_.contains(key->detail)) return;
    kind = InputKind::keys;
  } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
    kind = kindOfButton(reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event)->detail);
  }
  if (!kind) return;
  const auto index = static_cast<std::size_t>(*kind);
  lastNs_[index].store(monotonicNanoseconds(), std::memory_order_relaxed);
  counts_[index].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tovrin::platform::x11
