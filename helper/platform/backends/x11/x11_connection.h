#pragma once
// One connection to the X server of the desktop, shared in shape by every part of the
// helper that talks X (each keeps a connection of its own): connecting, the screen's
// root, atoms interned in one batch, and replies that free themselves.

#include <xcb/xcb.h>

#include <cstdlib>
#include <initializer_list>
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

// How long one reply may take. A server that is stopped, or a host that went quiet,
// would otherwise hold the asking thread for as long as it pleases.
inline constexpr int replyTimeoutMs = 1000;

// Waits for the reply (or the error) to request `sequence`, reading the socket only
// while it has something. Past replyTimeoutMs the connection counts as lost: it is shut
// down, every wait on it from then on ends at once, and it reports itself broken.
// Null without a reply; `error` (always set, maybe to null) is the caller's to free.
void* awaitReply(xcb_connection_t* connection, unsigned int sequence, xcb_generic_error_t** error);

// Reads a reply, taking any error along (so it never reaches the event queue). `read`
// only names the reply's type: the wait is awaitReply's, bounded.
template <typename ReplyType, typename Cookie>
Reply<ReplyType> take(xcb_connection_t* connection, Cookie cookie,
                      ReplyType* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  (void)read;
  xcb_generic_error_t* error = nullptr;
  Reply<ReplyType> reply(static_cast<ReplyType*>(awaitReply(connection, cookie.sequence, &error)));
  std::free(error);
  return reply;
}

// The error of a checked request, waited for within the same bound; null when it
// succeeded, and also when the connection was lost (see Connection::broken).
Reply<xcb_generic_error_t> awaitCheck(xcb_connection_t* connection, xcb_void_cookie_t cookie);

// Asks about every extension at once and waits, bounded, until the answers are in, so
// that xcb_get_extension_data and the extensions' requests do not wait on the server
// themselves. False when the connection was lost meanwhile.
bool prefetchExtensions(xcb_connection_t* connection,
                        std::initializer_list<xcb_extension_t*> extensions);
// Whether an extension is there; call after prefetchExtensions.
bool extensionPresent(xcb_connection_t* connection, xcb_extension_t* extension);

class Connection {
 public:
  // Nothing when DISPLAY names no server that answers. Waits as long as the server
  // takes to accept and answer: only for threads that may wait (see X11Connector).
  static std::unique_ptr<Connection> open(const std::string& displayName);
  // The same within `timeoutMs`, the connecting done on a thread of its own. While an
  // attempt given up on still waits for its server, further ones fail at once, so a
  // server that never answers holds one thread, not one per call.
  static std::unique_ptr<Connection> openWithin(const std::string& displayName, int timeoutMs);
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
