#include "helper/platform/backends/x11/x11_connection.h"

#include "helper/platform/backends/x11/x11_connector.h"

#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace tovrin::platform::x11 {

std::unique_ptr<Connection> Connection::open(const std::string& displayName) {
  if (displayName.empty()) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = nullptr;
  {
    // xcb_connect reads the authority file through libXau, whose file-name buffer is
    // one static for the whole process: connections opened on two threads at once
    // would free and rewrite it under each other.
    static std::mutex connecting;
    std::lock_guard lock(connecting);
    connection = xcb_connect(displayName.c_str(), &screenNumber);
  }
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0 || screens.data == nullptr) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<Connection>(new Connection(connection, screens.data));
}

std::unique_ptr<Connection> Connection::openWithin(const std::string& displayName, int timeoutMs) {
  if (displayName.empty()) return nullptr;
  // Attempts given up on and still waiting for their server.
  static std::atomic<int> abandoned{0};
  if (abandoned.load() > 0) return nullptr;
  X11Connector connector(displayName);
  connector.begin();
  if (connector.waitFinished(timeoutMs)) return connector.collect().value_or(nullptr);
  abandoned.fetch_add(1);
  connector.whenFinished([] { abandoned.fetch_sub(1); });
  return nullptr;
}

Connection::~Connection() {
  xcb_disconnect(connection_);
}

void* awaitReply(xcb_connection_t* connection, unsigned int sequence, xcb_generic_error_t** error) {
  *error = nullptr;
  if (xcb_connection_has_error(connection) != 0 || xcb_flush(connection) <= 0) return nullptr;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(replyTimeoutMs);
  for (;;) {
    void* reply = nullptr;
    // Reads what the socket holds without waiting; 1 once the answer (or the
    // connection's end) is in.
    if (xcb_poll_for_reply(connection, sequence, &reply, error) != 0) return reply;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
  }
  // Shut, not closed (xcb owns the descriptor): once what still came is read (and
  // dropped), the next read finds the end of the stream and xcb marks the connection
  // as failed, before it can write to the shut socket.
  ::shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR);
  for (int read = 0; read < 4096 && xcb_connection_has_error(connection) == 0; ++read) {
    std::free(xcb_poll_for_event(connection));
  }
  return nullptr;
}

Reply<xcb_generic_error_t> awaitCheck(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
  // Answers come in order: once a request sent after it is answered, so is this one.
  xcb_generic_error_t* error = nullptr;
  std::free(awaitReply(connection, xcb_get_input_focus(connection).sequence, &error));
  std::free(error);
  if (xcb_connection_has_error(connection) != 0) return nullptr;
  void* reply = nullptr;
  error = nullptr;
  xcb_poll_for_reply(connection, cookie.sequence, &reply, &error);
  std::free(reply);
  return Reply<xcb_generic_error_t>(error);
}

bool prefetchExtensions(xcb_connection_t* connection,
                        std::initializer_list<xcb_extension_t*> extensions) {
  for (xcb_extension_t* extension : extensions) xcb_prefetch_extension_data(connection, extension);
  // The answers precede this one's, and are in once it is.
  xcb_generic_error_t* error = nullptr;
  std::free(awaitReply(connection, xcb_get_input_focus(connection).sequence, &error));
  std::free(error);
  return xcb_connection_has_error(connection) == 0;
}

bool extensionPresent(xcb_connection_t* connection, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
  return data != nullptr && data->present != 0;
}

std::string displayFromEnvironment() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr ? display : "";
}

std::vector<xcb_atom_t> internAtoms(xcb_connection_t* connection,
                                    std::span<const char* const> names) {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  cookies.reserve(names.size());
  for (const char* name : names) {
    cookies.push_back(
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
  }
  std::vector<xcb_atom_t> atoms;
  atoms.reserve(names.size());
  for (auto cookie : cookies) {
    auto reply = take(connection, cookie, xcb_intern_atom_reply);
    atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
  }
  return atoms;
}

std::string atomName(xcb_connection_t* connection, xcb_atom_t atom) {
  auto reply = take(connection, xcb_get_atom_name(connection, atom), xcb_get_atom_name_reply);
  if (!reply) return {};
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

}  // namespace tovrin::platform::x11
