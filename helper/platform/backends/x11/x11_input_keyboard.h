#pragma once
// The XKB keyboard state, kept apart because xcb's XKB header does not compile as C++.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace tovrin::platform::x11 {

// XKB, for prefetchExtensions.
xcb_extension_t* keyboardExtension();

// Says which XKB version the connection speaks; false when the server has no XKB.
bool useKeyboardExtension(xcb_connection_t* connection);

// The first event code of XKB on the connection; its events are told apart by a
// second type byte.
std::uint8_t keyboardFirstEvent(xcb_connection_t* connection);

struct ModifierState {
  std::optional<std::uint8_t> modifiers;  // nothing when the server did not answer
  unsigned int sequence = 0;              // the request's: events before it are older
};

// The effective modifiers of the core keyboard (an X modifier mask), asked now.
ModifierState readKeyboardModifiers(xcb_connection_t* connection);

// Starts or stops a state event on each change of the effective modifiers.
xcb_void_cookie_t selectModifierChanges(xcb_connection_t* connection, bool on);

// Starts an event on each change of the keyboard map's symbols or modifier map, and
// on a new keyboard.
xcb_void_cookie_t selectKeymapChanges(xcb_connection_t* connection);

// Whether an event says the keyboard map changed: the core MappingNotify of the
// keyboard or modifier map, or XKB's map and new-keyboard events.
bool isKeymapChange(const xcb_generic_event_t* event, std::uint8_t firstEvent);

// The modifiers a state event carries; nothing for any other event.
std::optional<std::uint8_t> modifiersOfEvent(const xcb_generic_event_t* event,
                                             std::uint8_t firstEvent);

}  // namespace tovrin::platform::x11
