#include "tests/gnome/remote_input.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <cstdarg>

namespace tovrin::testing {
namespace {

constexpr std::uint64_t timeoutMicroseconds = 5'000'000;
constexpr const char* remoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* sessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";

}  // namespace

RemoteInput::RemoteInput() {
  if (sd_bus_open_user(&bus_) < 0) {
    bus_ = nullptr;
    ADD_FAILURE() << "no session bus";
    return;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus_, remoteDesktop, "/org/gnome/Mutter/RemoteDesktop", remoteDesktop,
                         "CreateSession", &error, &reply, "") >= 0) {
    const char* path = nullptr;
    // `path` points into the reply, so it is copied before the reply is released.
    if (sd_bus_message_read(reply, "o", &path) >= 0) session_ = path;
  }
  sd_bus_message_unref(reply);
  EXPECT_FALSE(session_.empty()) << "CreateSession: " << (error.message ? error.message : "");
  sd_bus_error_free(&error);
  // A session that does not start is forgotten, so ready() says false and the destructor sends no
  // Stop.
  if (!session_.empty() && !call("Start", "")) session_.clear();
}

RemoteInput::~RemoteInput() {
  if (!session_.empty()) call("Stop", "");
  if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

bool RemoteInput::call(const char* method, const char* types, ...) {
  if (bus_ == nullptr || session_.empty()) return false;
  sd_bus_message* message = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool ok = false;
  if (sd_bus_message_new_method_call(bus_, &message, remoteDesktop, session_.c_str(),
                                     sessionInterface, method) >= 0) {
    va_list arguments;
    va_start(arguments, types);
    // The arguments must fit `types` exactly, as nothing checks them. A D-Bus "b" is read as an
    // int, hence the cast in key().
    int appended = sd_bus_message_appendv(message, types, arguments);
    va_end(arguments);
    ok = appended >= 0 && sd_bus_call(bus_, message, timeoutMicroseconds, &error, &reply) >= 0;
  }
  EXPECT_TRUE(ok) << method << ": " << (error.message ? error.message : "");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(message);
  return ok;
}

void RemoteInput::key(std::uint32_t keycode, bool pressed) {
  call("NotifyKeyboardKeycode", "ub", keycode, static_cast<int>(pressed));
  // The extension tells key presses apart by their millisecond timestamps: a loaded
  // Shell that dispatches a backlog of injected keys in one millisecond would merge
  // them, which a person's typing never does. Keys come at a fast typist's pace.
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

void RemoteInput::tap(std::uint32_t keycode) {
  key(keycode, true);
  key(keycode, false);
}

void RemoteInput::click(std::int32_t button) {
  // 1 is the press and 0 the release; each call waits for its reply, so they cannot change places.
  call("NotifyPointerButton", "ib", button, 1);
  call("NotifyPointerButton", "ib", button, 0);
}

void RemoteInput::scroll(std::int32_t steps) {
  call("NotifyPointerAxisDiscrete", "ui", 0u, steps);
}

void RemoteInput::movePointer(double dx, double dy) {
  call("NotifyPointerMotionRelative", "dd", dx, dy);
}

void RemoteInput::settle() {
  // Mutter handles a session's calls in order; a harmless motion of nothing ends them.
  call("NotifyPointerMotionRelative", "dd", 0.0, 0.0);
}

std::string callExtensionFromTest(const char* method) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return "no session bus";
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  std::string name;
  if (sd_bus_call_method(bus, "com.tovrin.desktop.Shell", "/com/tovrin/desktop/Shell",
                         "com.tovrin.desktop.Shell", method, &error, &reply, "") < 0) {
    // The name belongs to `error` and is copied before that is freed.
    name = error.name != nullptr ? error.name : "failed";
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return name;
}

bool overviewShown() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int shown = 0;
  sd_bus_get_property_trivial(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                              "OverviewActive", &error, 'b', &shown);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return shown != 0;
}

}  // namespace tovrin::testing
