#pragma once
// The XKB keyboard state, kept apart because xcb's XKB header does not compile as C++.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace tovrin::platform::x11 {

// Says which XKB version the connection speaks; false when the server has no XKB.
bool useKeyboardExtension(xcb_connection_t* connection);

// The effective modifiers of the core keyboard (an X modifier mask); nothing when the
// server does not answer.
std::optional<std::uint8_t> keyboardModifiers(xcb_connection_t* connection);

}  // namespace tovrin::platform::x11
