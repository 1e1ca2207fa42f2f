#include "docktile/platform/linux/dbus_notification_center.h"

#include <chrono>

namespace tovrin::docktile {
namespace {

// About a second for connecting, and as much for subscribing.
constexpr std::uint64_t waitMicroseconds = 1'000'000;

// sd-bus would wait up to its 90-second authentication limit for a bus that took the
// connection and never answers.
bool readyWithin(sd_bus* bus, std::chrono::microseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (sd_bus_is_ready(bus) <= 0) {
    int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) return false;
    if (processed > 0) continue;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0 || sd_bus_wait(bus, static_cast<std::uint64_t>(left.count())) < 0) {
      return false;
    }
  }
  return true;
}

class SignalToken final : public ObserverToken {
 public:
  explicit SignalToken(NotificationHandler handler) : handler_(std::move(handler)) {}
  ~SignalToken() override { stop(); }

  void stop() { slot_ = sd_bus_slot_unref(slot_); }

  static int received(sd_bus_message* message, void* context, sd_bus_error*) {
    auto* token = static_cast<SignalToken*>(context);
    std::optional<std::string> object;
    char type = 0;
    const char* text = nullptr;
    if (sd_bus_message_peek_type(message, &type, nullptr) > 0 && type == SD_BUS_TYPE_STRING &&
        sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &text) > 0 && text != nullptr) {
      object = std::string(text);
    }
    token->handler_(object);
    return 0;
  }

  sd_bus_slot* slot_ = nullptr;

 private:
  NotificationHandler handler_;
};

}  // namespace

DBusNotificationCenter::~DBusNotificationCenter() {
  // No flush: the bus drops our matches when we disconnect, and a bus that stopped
  // reading must not hold up the Dock's teardown.
  if (bus_ != nullptr) {
    sd_bus_detach_event(bus_);
    sd_bus_close_unref(bus_);
  }
  sd_event_unref(event_);
}

bool DBusNotificationCenter::connect() {
  if (bus_ != nullptr && sd_bus_is_open(bus_) > 0) return true;
  if (bus_ != nullptr) {
    sd_bus_detach_event(bus_);
    bus_ = sd_bus_close_unref(bus_);
  }
  if (event_ == nullptr && sd_event_default(&event_) < 0) return false;
  if (sd_bus_open_user(&bus_) < 0) {
    bus_ = nullptr;
    return false;
  }
  // Connecting and subscribing wait for the bus on the Dock's main thread: not for long.
  sd_bus_set_method_call_timeout(bus_, waitMicroseconds);
  if (!readyWithin(bus_, std::chrono::microseconds(waitMicroseconds))) {
    bus_ = sd_bus_close_unref(bus_);  // a flush would wait for the bus all over again
    return false;
  }
  if (sd_bus_attach_event(bus_, event_, SD_EVENT_PRIORITY_NORMAL) < 0) {
    bus_ = sd_bus_close_unref(bus_);
    return false;
  }
  return true;
}

std::unique_ptr<ObserverToken> DBusNotificationCenter::addObserver(std::string_view name,
                                                                   NotificationHandler handler) {
  auto token = std::make_unique<SignalToken>(std::move(handler));
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() || !connect()) {
    return token;
  }
  const std::string interface(name.substr(0, dot));
  const std::string member(name.substr(dot + 1));
  // Synchronous: once this returns, the bus delivers the signal to us.
  if (sd_bus_match_signal(bus_, &token->slot_, nullptr, nullptr, interface.c_str(), member.c_str(),
                          &SignalToken::received, token.get()) < 0) {
    token->slot_ = nullptr;
  }
  return token;
}

void DBusNotificationCenter::removeObserver(ObserverToken& token) {
  if (auto* signal = dynamic_cast<SignalToken*>(&token)) signal->stop();
}

}  // namespace tovrin::docktile
