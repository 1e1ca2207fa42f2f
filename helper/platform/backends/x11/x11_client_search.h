#pragma once
// Finding the client inside a top-level window: the first window carrying WM_STATE at
// the shallowest level, the top-level itself first, then its children, down to its
// great-grandchildren. Every top-level is searched at once, one round trip per level
// for all of them.

#include "helper/platform/backends/x11/x11_connection.h"

#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace tovrin::platform::x11 {

class ClientSearch {
 public:
  ClientSearch(xcb_connection_t* connection, xcb_atom_t wmState)
      : connection_(connection), wmState_(wmState) {}

  struct Outcome {
    std::optional<xcb_window_t> client;  // nothing when no window carries WM_STATE
    // The windows below the top-level that were checked. Their property changes are
    // selected before they are asked, so a WM_STATE set after the reading is seen.
    std::vector<xcb_window_t> checked;
  };

  // One outcome per top-level, in order. `clientList` (the window manager's
  // _NET_CLIENT_LIST, maybe empty) names the likely child: where a level holds one,
  // only those are checked.
  std::vector<Outcome> run(std::span<const xcb_window_t> topLevels,
                           const std::unordered_set<xcb_window_t>& clientList) const;

 private:
  xcb_connection_t* connection_;
  xcb_atom_t wmState_;
};

}  // namespace tovrin::platform::x11
