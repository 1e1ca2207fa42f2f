#include "helper/platform/x11/x11_permissions.h"

#include "helper/platform/linux/accessibility_bus.h"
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

}  // namespace tovrin::platform::x11
