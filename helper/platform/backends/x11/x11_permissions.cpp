#include "helper/platform/backends/x11/x11_permissions.h"

#include "helper/platform/backends/x11/x11_connection.h"
#include "helper/platform/shared/linux/accessibility_bus.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdint>

namespace tovrin::platform::x11 {

bool X11Permissions::preflightListenEventAccess() {
  std::unique_ptr<Connection> connection = Connection::openWithin(displayName_, replyTimeoutMs);
  if (!connection) return false;
  xcb_connection_t* c = connection->get();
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
  return take(c, xcb_test_get_version(c, 2, 2), xcb_test_get_version_reply) != nullptr;
}

bool X11Permissions::isProcessTrusted() {
  return accessibilityBusAnswers();
}

}  // namespace tovrin::platform::x11
