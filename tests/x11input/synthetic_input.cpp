/*
 * Turns key symbols, button numbers and coordinates into XTEST requests on an X connection that
 * the object owns from open to destruction. Key calls first ask the server which keycode carries
 * the symbol; button and pointer calls queue their requests directly. Requests may sit in xcb's
 * buffer, so a caller ends a batch with sync before relying on its effect.
 */
#include "tests/x11input/synthetic_input.h"

#include <xcb/xtest.h>

#include <cstdlib>

namespace tovrin::testing {

std::unique_ptr<SyntheticInput> SyntheticInput::open(const std::string& displayName) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(displayName.c_str(), &screenNumber);
  // xcb_connect returns an object even on failure, and that too must be disconnected.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // For display ":0.1" screenNumber is 1, so this steps once, to the second screen; rem reaches 0
  // if there is no such screen.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (xtest == nullptr || xtest->present == 0 || screens.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<SyntheticInput>(new SyntheticInput(connection, screens.data->root));
}

SyntheticInput::~SyntheticInput() {
  xcb_disconnect(connection_);
}

// Asks the server on each call, so a changed keymap is picked up. 0 can mean "not found" because X
// keycodes start at 8.
std::uint8_t SyntheticInput::keycodeOf(std::uint32_t symbol) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto* reply = xcb_get_keyboard_mapping_reply(
      connection_,
      xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
      nullptr);
  if (reply == nullptr) return 0;
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
  const int perKey = reply->keysyms_per_keycode;
  std::uint8_t found = 0;
  for (int key = 0; key < count && found == 0; ++key) {
    for (int column = 0; column < perKey; ++column) {
      // The table holds perKey symbols per keycode: with min_keycode 8, a match in row 30 gives
      // keycode 38.
      if (symbols[key * perKey + column] == symbol) {
        found = static_cast<std::uint8_t>(setup->min_keycode + key);
        break;
      }
    }
  }
  std::free(reply);
  return found;
}

void SyntheticInput::fake(std::uint8_t type, std::uint8_t detail) {
  xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, XCB_NONE);
}

bool SyntheticInput::pressKey(std::uint32_t symbol) {
  const std::uint8_t key = keycodeOf(symbol);
  if (key == 0) return false;
  fake(XCB_KEY_PRESS, key);
  return true;
}

bool SyntheticInput::releaseKey(std::uint32_t symbol) {
  const std::uint8_t key = keycodeOf(symbol);
  if (key == 0) return false;
  fake(XCB_KEY_RELEASE, key);
  return true;
}

// True means queued, even for zero times.
bool SyntheticInput::tapKey(std::uint32_t symbol, int times) {
  const std::uint8_t key = keycodeOf(symbol);
  if (key == 0) return false;
  for (int i = 0; i < times; ++i) {
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
  }
  return true;
}

void SyntheticInput::pressButton(std::uint8_t button) {
  fake(XCB_BUTTON_PRESS, button);
}

void SyntheticInput::releaseButton(std::uint8_t button) {
  fake(XCB_BUTTON_RELEASE, button);
}

void SyntheticInput::clickButton(std::uint8_t button, int times) {
  for (int i = 0; i < times; ++i) {
    fake(XCB_BUTTON_PRESS, button);
    fake(XCB_BUTTON_RELEASE, button);
  }
}

void SyntheticInput::movePointer(int x, int y) {
  // Detail 0 makes the coordinates absolute, relative to root_.
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), XCB_NONE);
}

void SyntheticInput::sync() {
  // The server handles a client's requests in order, so this reply comes after all earlier ones;
  // waiting for it also flushes the buffer.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace tovrin::testing
