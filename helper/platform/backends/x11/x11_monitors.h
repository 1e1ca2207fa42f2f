#pragma once
// The displays of an X screen: its RandR monitors, with an id and a UUID text derived
// from the monitor's name and its output's EDID, so both stay the same across server
// restarts and are the same for every client.

#include "helper/platform/backends/x11/x11_connection.h"
#include "helper/platform/geometry.h"
#include "helper/platform/shared/linux/display_identity.h"

#include <xcb/randr.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform::x11 {

struct Monitor {
  std::uint32_t id = 0;
  std::string uuid;
  std::string name;
  Rect bounds;
  bool primary = false;
  // What the id and UUID were made from: the name's atom, the first output and its EDID.
  xcb_atom_t nameAtom = XCB_ATOM_NONE;
  xcb_randr_output_t output = XCB_NONE;
  std::vector<std::uint8_t> edid;
  bool operator==(const Monitor&) const = default;
};

// The active monitors, the primary one first (the first monitor when none is marked),
// the others in the server's order; ids are made unique. Without RandR 1.5, the whole
// screen as one display. Empty when the server does not answer. A monitor of `known`
// with the same name atom and first output lends its name and EDID, which are then not
// asked again (a changed EDID raises an output property event, after which the caller
// passes none): a periodic check of an unchanged list costs one round trip.
std::vector<Monitor> readMonitors(xcb_connection_t* connection, xcb_window_t root,
                                  xcb_atom_t edidAtom, bool haveMonitors,
                                  const std::vector<Monitor>& known = {});

}  // namespace tovrin::platform::x11
