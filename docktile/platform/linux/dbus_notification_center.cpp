#include "docktile/platform/linux/dbus_notification_center.h"

namespace tovrin::docktile {
namespace {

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
  if (bus_ != nullptr) {
    sd_bus_detach_event(bus_);
    sd_bus_flush_close_unref(bus_);
  }
  sd_event_unref(event_);
}

bool DBusNotificationCenter::connect() {
  if (bus_ != nullptr && sd_bus_is_open(bus_) > 0) return true;
  if (bus_ != nullptr) {
    sd_bus_detach_event(bus_);
    bus_ = sd_bus_flush_close_unref(bus_);
  }
  if (event_ == nullptr && sd_event_default(&event_) < 0) return false;
  if (sd_bus_open_user(&bus_) < 0) {
    bus_ = nullptr;
    return false;
  }
  if (sd_bus_attach_event(bus_, event_, SD_EVENT_PRIORITY_NORMAL) < 0) {
    bus_ = sd_bus_flush_close_unref(bus_);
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
