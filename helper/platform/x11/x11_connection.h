#pragma once
// One connection to the X server of the desktop, shared in shape by every part of the
// helper that talks X (each keeps a connection of its own): connecting, the screen's
// root, atoms interned in one batch, and replies that free themselves.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovrin::platform::x11 {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Reads a reply, taking any error along (so it never reaches the event queue).
template <typename ReplyType, typename Cookie>
Reply<ReplyType> take(xcb_connection_t* connection, Cookie cookie,
                      ReplyType* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  xcb_generic_error_t* error = nullptr;
  Reply<ReplyType> reply(read(connection, cookie, &error));
  std::free(error);
  return reply;
}

class Connection {
 public:
  // Nothing when DISPLAY names no server that answers.
  static std::unique_ptr<Connection> open(const std::string& displayName);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_window_t root() const { return screen_->root; }
  int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }
  // True once the server went away or the stream broke; every request fails from then.
  bool broken() const { return xcb_connection_has_error(connection_) != 0; }

 private:
  Connection(xcb_connection_t* connection, xcb_screen_t* screen)
      : connection_(connection), screen_(screen) {}
  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
};

// The display named by DISPLAY, or empty when it is unset.
std::string displayFromEnvironment();

// Interns every name with all requests sent before the first reply is read.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* connection,
                                    std::span<const char* const> names);

// The name of an atom; empty when the server has none.
std::string atomName(xcb_connection_t* connection, xcb_atom_t atom);

}  // namespace tovrin::platform::x11
