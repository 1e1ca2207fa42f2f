// The window mirror on its own connection to the test desktop's server, fed by the real
// server's events, while this test plays the window manager with override-redirect
// frames (which the desktop's window manager leaves alone).

#include "helper/platform/backends/x11/x11_window_mirror.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tovrin::platform::x11 {
namespace {

class X11Mirror : public ::testing::Test {
 protected:
  X11Mirror()
      : server(Connection::open(std::getenv("DISPLAY"))),
        own(Connection::open(std::getenv("DISPLAY"))) {}

  void SetUp() override {
    ASSERT_TRUE(server && own);
    c = own->get();
    atoms = DesktopAtoms::intern(server->get());
    mirror = std::make_unique<WindowMirror>(server->get(), server->root(), atoms, false);
    mirror->start();
    settle();
  }
  void TearDown() override {
    for (xcb_window_t window : created) xcb_destroy_window(c, window);
    sync();
  }

  void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

  // Brings the mirror up to date with everything this test did before.
  void settle() {
    sync();
    xcb_connection_t* m = server->get();
    std::free(xcb_get_input_focus_reply(m, xcb_get_input_focus(m), nullptr));
    for (int round = 0; round < 16; ++round) {
      bool any = false;
      while (xcb_generic_event_t* event = xcb_poll_for_event(m)) {
        mirror->apply(event);
        std::free(event);
        any = true;
      }
      mirror->refresh({});
      if (!any && round > 0) break;
    }
  }

  xcb_window_t window(xcb_window_t parent, bool overrideRedirect, bool map = true) {
    xcb_window_t id = xcb_generate_id(c);
    const std::uint32_t values[] = {overrideRedirect ? 1u : 0u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, 10, 10, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    if (parent == own->root()) created.push_back(id);
    if (map) xcb_map_window(c, id);
    return id;
  }
  // A frame as a reparenting window manager makes it.
  xcb_window_t frame() { return window(own->root(), true); }
  // A client with WM_STATE, normal, inside `frame`.
  xcb_window_t client(xcb_window_t frame) {
    xcb_window_t id = window(frame, false, false);
    const std::uint32_t state[] = {1, XCB_WINDOW_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms.wmState, atoms.wmState, 32, 2, state);
    xcb_map_window(c, id);
    return id;
  }

  // The listed windows among `ours`, by window number.
  std::vector<xcb_window_t> listedOf(const std::vector<xcb_window_t>& ours) {
    std::vector<xcb_window_t> listed;
    mirror->forEachListed([&](const TopLevel& top) {
      for (xcb_window_t window : ours) {
        if (top.client == window) listed.push_back(window);
      }
    });
    return listed;
  }

  std::unique_ptr<Connection> server;  // the mirror's
  std::unique_ptr<Connection> own;     // this test's, as a client and window manager
  xcb_connection_t* c = nullptr;
  DesktopAtoms atoms{};
  std::unique_ptr<WindowMirror> mirror;
  std::vector<xcb_window_t> created;
};

TEST_F(X11Mirror, AFrameWhoseClientWentIsNotListedUntilAClientAppearsInItAgain) {
  xcb_window_t held = frame();
  xcb_window_t first = client(held);
  xcb_window_t never = frame();  // an unmanaged top-level, listed as itself throughout
  settle();
  ASSERT_EQ(listedOf({held, first, never}), (std::vector<xcb_window_t>{never, first}));

  xcb_destroy_window(c, first);
  settle();
  EXPECT_EQ(listedOf({held, never}), (std::vector<xcb_window_t>{never}));
  // The window manager adding decorations brings no client.
  window(held, false);
  settle();
  EXPECT_EQ(listedOf({held, never}), (std::vector<xcb_window_t>{never}));

  xcb_window_t second = client(held);
  settle();
  EXPECT_EQ(listedOf({held, second, never}), (std::vector<xcb_window_t>{never, second}));
}

TEST_F(X11Mirror, ChildrenComingAndGoingInAFrameWithoutAClientAreNotKeptAfterTheyGo) {
  xcb_window_t popup = frame();  // never holds a client: its children are watched
  for (int i = 0; i < 50; ++i) window(popup, false);
  settle();
  const std::size_t watched = mirror->watchedCount();
  ASSERT_GE(watched, 50u);

  for (int round = 0; round < 10; ++round) {
    std::vector<xcb_window_t> children;
    for (int i = 0; i < 400; ++i) children.push_back(window(popup, true));
    settle();
    // Half destroyed where they are, half moved out to the root first.
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (i % 2 == 0) {
        xcb_destroy_window(c, children[i]);
      } else {
        xcb_reparent_window(c, children[i], own->root(), 0, 0);
        created.push_back(children[i]);
      }
    }
    settle();
  }
  EXPECT_LE(mirror->watchedCount(), watched + 10) << "of 4,000 children gone";
  EXPECT_EQ(listedOf({popup}), (std::vector<xcb_window_t>{popup}));
}

}  // namespace
}  // namespace tovrin::platform::x11
