#pragma once
// Owner pids of windows from the X-Resource extension, which the server knows and the
// client cannot fake; 0 where it has none (a remote client, a window gone). A question
// is sent with askResourcePid and its answer read later with readResourcePid, so many
// can be in flight; answers read in the order asked cost what they hold.

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <sys/types.h>

#include <vector>

namespace tovrin::platform::x11 {

xcb_res_query_client_ids_cookie_t askResourcePid(xcb_connection_t* connection, xcb_window_t window);
pid_t readResourcePid(xcb_connection_t* connection, xcb_res_query_client_ids_cookie_t cookie);

// Every window's owner, all asked before the first answer is read.
std::vector<pid_t> resourcePids(xcb_connection_t* connection,
                                const std::vector<xcb_window_t>& windows);

}  // namespace tovrin::platform::x11
