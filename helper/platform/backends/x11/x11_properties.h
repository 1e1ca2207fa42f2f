#pragma once
// Reading the replies of property requests sent earlier (so many can be in flight).
// A missing property, a reply of the wrong type or format, or an error all read as
// absent.

#include "helper/platform/backends/x11/x11_connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform::x11 {

std::optional<std::uint32_t> cardinalProperty(xcb_connection_t* connection,
                                              xcb_get_property_cookie_t cookie);
// 32-bit values of any type (atoms, windows, cardinals).
std::vector<std::uint32_t> listProperty(xcb_connection_t* connection,
                                        xcb_get_property_cookie_t cookie);
inline std::vector<xcb_atom_t> atomListProperty(xcb_connection_t* connection,
                                                xcb_get_property_cookie_t cookie) {
  return listProperty(connection, cookie);
}
// How much of a text property (WM_CLASS: instance and class) is read: far more than any
// real one holds, so each is read whole; beyond it, the text is cut at a character.
inline constexpr std::uint32_t maxTextPropertyBytes = 8192;

// The class part of WM_CLASS ("instance\0class\0") as UTF-8; empty when absent. A
// STRING property is Latin-1 by X convention; a UTF8_STRING (`utf8String`) one has its
// ill-formed UTF-8 replaced; any other type reads as absent. Asked for by any type with
// at most maxTextPropertyBytes.
std::string wmClassOf(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                      xcb_atom_t utf8String);

// Latin-1 (ISO 8859-1) bytes, each of which is the code point of the same value, as UTF-8.
std::string latin1ToUTF8(std::string_view bytes);

}  // namespace tovrin::platform::x11
