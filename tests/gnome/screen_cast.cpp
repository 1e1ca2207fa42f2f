#include "tests/gnome/screen_cast.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

constexpr std::uint64_t timeoutMicroseconds = 5'000'000;
constexpr const char* screenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* sessionInterface = "org.gnome.Mutter.ScreenCast.Session";

}  // namespace

ScreenCast::ScreenCast() {
  if (sd_bus_open_user(&bus_) < 0) {
    bus_ = nullptr;
    ADD_FAILURE() << "no session bus";
    return;
  }
  std::string stream;
  running_ = call("CreateSession", "a{sv}", nullptr, &session_) &&
             call("RecordMonitor", "sa{sv}", "", &stream) && call("Start", "", nullptr, nullptr);
}

ScreenCast::~ScreenCast() {
  stop();
  if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

void ScreenCast::stop() {
  if (running_) call("Stop", "", nullptr, nullptr);
  running_ = false;
}

// Calls a method of the service (CreateSession) or of the session; `argument` is the
// string before an empty options dictionary, `path` takes an object path answered.
bool ScreenCast::call(const char* method, const char* types, const char* argument,
                      std::string* path) {
  if (bus_ == nullptr) return false;
  const bool ofService = session_.empty();
  sd_bus_message* message = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool ok = false;
  if (sd_bus_message_new_method_call(bus_, &message, screenCast,
                                     ofService ? "/org/gnome/Mutter/ScreenCast" : session_.c_str(),
                                     ofService ? screenCast : sessionInterface, method) >= 0) {
    int appended = 0;
    if (argument != nullptr) appended = sd_bus_message_append(message, "s", argument);
    if (appended >= 0 && std::string(types).ends_with("a{sv}")) {
      appended = sd_bus_message_append(message, "a{sv}", 0);
    }
    ok = appended >= 0 && sd_bus_call(bus_, message, timeoutMicroseconds, &error, &reply) >= 0;
    const char* answered = nullptr;
    if (ok && path != nullptr) {
      ok = sd_bus_message_read(reply, "o", &answered) >= 0;
      if (ok) *path = answered;
    }
  }
  EXPECT_TRUE(ok) << method << ": " << (error.message ? error.message : "");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(message);
  return ok;
}

}  // namespace tovrin::testing
