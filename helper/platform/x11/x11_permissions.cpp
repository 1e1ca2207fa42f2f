#include "helper/platform/x11/x11_permissions.h"

#include "helper/platform/linux/session_bus.h"
#include "helper/platform/x11/x11_connection.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdint>

namespace tovrin::platform::x11 {

bool X11Permissions::preflightListenEventAccess() {
  std::unique_ptr<Connection> connection = Connection::open(displayName_);
  if (!connection) return false;
  xcb_connection_t* c = connection->get();
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
  if (extension == nullptr || extension->present == 0) return false;
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_input_xi_query_version_reply_t> version(
      xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &error));
  std::free(error);
  if (!version || version->major_version < 2) return false;
  // The one sure answer is to try; the selection ends with this connection.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
  error = xcb_request_check(
      c, xcb_input_xi_select_events_checked(c, connection->root(), 1, &mask.head));
  const bool selected = error == nullptr && !connection->broken();
  std::free(error);
  return selected;
}

bool X11Permissions::preflightPostEventAccess() {
  std::unique_ptr<Connection> connection = Connection::open(displayName_);
  if (!connection) return false;
  xcb_connection_t* c = connection->get();
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
  if (extension == nullptr || extension->present == 0) return false;
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_test_get_version_reply_t> version(
      xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), &error));
  std::free(error);
  return version != nullptr;
}

bool X11Permissions::isProcessTrusted() {
  return accessibilityBusAnswers();
}

bool accessibilityBusAnswers() {
  // Connecting and the call share one deadline: a bus that never answers makes the
  // answer "no accessibility" within it, however many ask at once.
  const BusClock::time_point deadline = BusClock::now() + busDeadline;
  sd_bus* bus = openSessionBusBy(deadline);
  if (bus == nullptr) return false;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool answered = false;
  if (sd_bus_message_new_method_call(bus, &call, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                     "GetAddress") >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0 &&
      sd_bus_call(bus, call, microsecondsLeft(deadline), &error, &reply) >= 0) {
    const char* address = nullptr;
    answered =
        sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr && address[0] != '\0';
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_close_unref(bus);  // nothing is left to send: no flush
  return answered;
}

}  // namespace tovrin::platform::x11
