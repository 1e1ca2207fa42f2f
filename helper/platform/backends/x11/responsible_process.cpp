#include "helper/platform/backends/x11/responsible_process.h"

#include "helper/platform/backends/x11/x11_connection.h"
#include "helper/platform/backends/x11/x11_resource_pids.h"
#include "helper/platform/shared/linux/small_files.h"

#include <xcb/res.h>

#include <iterator>
#include <string>
#include <vector>

namespace tovrin::platform::x11 {
namespace {

// Far beyond any real process tree; only a pid reused mid-walk could loop.
constexpr int maxAncestorSteps = 4096;

std::vector<xcb_window_t> windowsOf(const xcb_get_property_reply_t* property) {
  if (property == nullptr || property->format != 32) return {};
  const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(property));
  const int count = xcb_get_property_value_length(property) / 4;
  return {first, first + count};
}

// The top-level windows: the root's children (frames, or the clients themselves
// without a reparenting window manager) and the clients the window manager lists.
std::vector<xcb_window_t> topLevelWindows(const Connection& connection) {
  xcb_connection_t* c = connection.get();
  const char* const names[] = {"_NET_CLIENT_LIST"};
  const xcb_atom_t clientList = internAtoms(c, names)[0];
  auto tree = xcb_query_tree(c, connection.root());
  auto listed = xcb_get_property(c, 0, connection.root(), clientList, XCB_ATOM_WINDOW, 0, 65536);
  std::vector<xcb_window_t> windows;
  if (auto reply = take(c, tree, xcb_query_tree_reply)) {
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    windows.assign(children, children + xcb_query_tree_children_length(reply.get()));
  }
  auto property = take(c, listed, xcb_get_property_reply);
  std::vector<xcb_window_t> clients = windowsOf(property.get());
  windows.insert(windows.end(), clients.begin(), clients.end());
  return windows;
}

std::vector<xcb_window_t> viewable(const Connection& connection,
                                   const std::vector<xcb_window_t>& windows) {
  xcb_connection_t* c = connection.get();
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (xcb_window_t window : windows) cookies.push_back(xcb_get_window_attributes(c, window));
  std::vector<xcb_window_t> shown;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    auto attributes = take(c, cookies[i], xcb_get_window_attributes_reply);
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) shown.push_back(windows[i]);
  }
  return shown;
}

std::unordered_set<pid_t> clientPids(const Connection& connection,
                                     const std::vector<xcb_window_t>& windows) {
  const std::vector<pid_t> pids = resourcePids(connection.get(), windows);
  return {pids.begin(), pids.end()};
}

std::unordered_set<pid_t> claimedPids(const Connection& connection,
                                      const std::vector<xcb_window_t>& windows) {
  xcb_connection_t* c = connection.get();
  const char* const names[] = {"_NET_WM_PID"};
  const xcb_atom_t wmPid = internAtoms(c, names)[0];
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (xcb_window_t window : windows) {
    cookies.push_back(xcb_get_property(c, 0, window, wmPid, XCB_ATOM_CARDINAL, 0, 1));
  }
  std::unordered_set<pid_t> pids;
  for (auto cookie : cookies) {
    auto reply = take(c, cookie, xcb_get_property_reply);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) continue;
    pids.insert(static_cast<pid_t>(
        *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()))));
  }
  return pids;
}

}  // namespace

std::optional<pid_t> parentPidOf(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::string stat;
  if (readSmallFile("/proc/" + std::to_string(pid) + "/stat", stat, 4096, Links::refuse, true) !=
      SmallFileRead::read) {
    return std::nullopt;
  }
  // "pid (comm) S ppid ...": the name may hold any byte, so look past its last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
  const std::size_t start = stat.find(' ', close + 3);
  if (start == std::string::npos) return std::nullopt;
  try {
    return static_cast<pid_t>(std::stol(stat.substr(start + 1)));
  } catch (...) {
    return std::nullopt;
  }
}

pid_t nearestAncestorIn(pid_t pid, const std::unordered_set<pid_t>& owners,
                        const std::function<std::optional<pid_t>(pid_t)>& parentOf) {
  std::optional<pid_t> ancestor = parentOf(pid);
  for (int step = 0; step < maxAncestorSteps && ancestor && *ancestor > 0; ++step) {
    if (owners.contains(*ancestor)) return *ancestor;
    ancestor = parentOf(*ancestor);
  }
  return 0;
}

std::int32_t responsiblePidOnDesktop(std::int32_t pid) {
  std::unique_ptr<Connection> connection =
      Connection::openWithin(displayFromEnvironment(), replyTimeoutMs);
  if (!connection) return 0;
  prefetchExtensions(connection->get(), {&xcb_res_id});
  const std::vector<xcb_window_t> shown = viewable(*connection, topLevelWindows(*connection));
  if (shown.empty()) return 0;
  const xcb_query_extension_reply_t* resource =
      xcb_get_extension_data(connection->get(), &xcb_res_id);
  const bool haveResource = resource != nullptr && resource->present != 0;
  const std::unordered_set<pid_t> owners =
      haveResource ? clientPids(*connection, shown) : claimedPids(*connection, shown);
  return nearestAncestorIn(pid, owners, parentPidOf);
}

}  // namespace tovrin::platform::x11
