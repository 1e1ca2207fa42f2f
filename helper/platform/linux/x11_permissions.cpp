/*
 * Answers whether input can be watched, input can be injected and the accessibility bus is
 * reachable, by trying each over a short-lived connection. The two X checks open their own
 * connection, test for the extension before using it, and treat a missing reply as a refusal. The
 * bus check uses no X connection at all.
 */
#include "helper/platform/linux/x11_permissions.h"

#include "helper/platform/linux/x11_connection.h"

#include <systemd/sd-bus.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdint>

namespace tovrin::platform::x11 {
namespace {

// Long enough for a busy session bus, short enough that "inputAccess" never stalls.
constexpr std::uint64_t accessibilityBusTimeoutMicroseconds = 500'000;

}  // namespace

bool X11Permissions::preflightListenEventAccess() {
  std::unique_ptr<Connection> connection = Connection::openWithin(displayName_, replyTimeoutMs);
  if (!connection) return false;
  xcb_connection_t* c = connection->get();
  // The extension must be known to be present before its requests are sent: xcb shuts down a
  // connection that uses an absent one.
  prefetchExtensions(c, {&xcb_input_id});
  if (!extensionPresent(c, &xcb_input_id)) return false;
  auto version = take(c, xcb_input_xi_query_version(c, 2, 2), xcb_input_xi_query_version_reply);
  if (!version || version->major_version < 2) return false;
  // The one sure answer is to try; the selection ends with this connection.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
  auto error =
      awaitCheck(c, xcb_input_xi_select_events_checked(c, connection->root(), 1, &mask.head));
  return error == nullptr && !connection->broken();
}

bool X11Permissions::preflightPostEventAccess() {
  std::unique_ptr<Connection> connection = Connection::openWithin(displayName_, replyTimeoutMs);
  if (!connection) return false;
  xcb_connection_t* c = connection->get();
  prefetchExtensions(c, {&xcb_test_id});
  if (!extensionPresent(c, &xcb_test_id)) return false;
  // A version reply is enough; no event is injected to find out.
  return take(c, xcb_test_get_version(c, 2, 2), xcb_test_get_version_reply) != nullptr;
}

bool X11Permissions::isProcessTrusted() {
  return accessibilityBusAnswers();
}

bool accessibilityBusAnswers() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return false;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool answered = false;
  if (sd_bus_message_new_method_call(bus, &call, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                     "GetAddress") >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0 &&
      sd_bus_call(bus, call, accessibilityBusTimeoutMicroseconds, &error, &reply) >= 0) {
    const char* address = nullptr;
    // The string belongs to the reply, so it is examined before the reply is released.
    answered =
        sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr && address[0] != '\0';
  }
  // Reached on success and failure alike; these calls accept the null values left by an early
  // failure.
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_flush_close_unref(bus);
  return answered;
}

}  // namespace tovrin::platform::x11
