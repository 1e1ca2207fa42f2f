#include "helper/platform/backends/x11/x11_resource_pids.h"

#include "helper/platform/backends/x11/x11_connection.h"

namespace tovrin::platform::x11 {

xcb_res_query_client_ids_cookie_t askResourcePid(xcb_connection_t* connection,
                                                 xcb_window_t window) {
  const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  return xcb_res_query_client_ids(connection, 1, &spec);
}

pid_t readResourcePid(xcb_connection_t* connection, xcb_res_query_client_ids_cookie_t cookie) {
  auto reply = take(connection, cookie, xcb_res_query_client_ids_reply);
  pid_t pid = 0;
  if (!reply) return pid;
  for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
       xcb_res_client_id_value_next(&ids)) {
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0) continue;
    if (xcb_res_client_id_value_value_length(ids.data) < 1) continue;
    pid = static_cast<pid_t>(*xcb_res_client_id_value_value(ids.data));
  }
  return pid;
}

std::vector<pid_t> resourcePids(xcb_connection_t* connection,
                                const std::vector<xcb_window_t>& windows) {
  std::vector<xcb_res_query_client_ids_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (xcb_window_t window : windows) cookies.push_back(askResourcePid(connection, window));
  std::vector<pid_t> pids;
  pids.reserve(windows.size());
  for (auto cookie : cookies) pids.push_back(readResourcePid(connection, cookie));
  return pids;
}

}  // namespace tovrin::platform::x11
