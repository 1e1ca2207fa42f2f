#pragma once
// One connection to a compositor that speaks the i3 IPC (sway, i3): messages are the
// magic "i3-ipc", a 32-bit payload length and a 32-bit type in host byte order, then the
// payload (JSON). Replies come back in request order; events (type with the high bit
// set) come on a subscribed connection in between, in the order the compositor sent
// them, so a reply also marks that every event sent before it has arrived.
//
// The socket is non-blocking. Requests wait for their reply at most a bounded time;
// events read along the way are queued for the caller. A connection that fails once
// (timeout, short write, malformed header, a reply of another type than the request's,
// end of file) stays broken.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::platform::sway {

namespace ipc {
inline constexpr std::uint32_t runCommand = 0;
inline constexpr std::uint32_t getWorkspaces = 1;
inline constexpr std::uint32_t subscribe = 2;
inline constexpr std::uint32_t getOutputs = 3;
inline constexpr std::uint32_t getTree = 4;
inline constexpr std::uint32_t getVersion = 7;

inline constexpr std::uint32_t eventBit = 0x80000000u;
inline constexpr std::uint32_t workspaceEvent = eventBit | 0;
inline constexpr std::uint32_t outputEvent = eventBit | 1;
inline constexpr std::uint32_t windowEvent = eventBit | 3;
inline constexpr std::uint32_t shutdownEvent = eventBit | 6;
}  // namespace ipc

struct IpcMessage {
  std::uint32_t type = 0;
  std::string payload;
};

class IpcConnection {
 public:
  // Connects to the socket at `path`; nothing when no one listens there.
  static std::unique_ptr<IpcConnection> open(const std::string& path);
  ~IpcConnection();
  IpcConnection(const IpcConnection&) = delete;
  IpcConnection& operator=(const IpcConnection&) = delete;

  int fileDescriptor() const { return fd_; }
  bool broken() const { return broken_; }

  // Sends the request and waits up to `timeout` for its reply; events that arrive first
  // are queued. Nothing once the connection is broken.
  std::optional<std::string> request(std::uint32_t type, std::string_view payload,
                                     std::chrono::milliseconds timeout);

  // Sends a request without waiting for its reply: the few small requests of a fresh
  // connection fit its buffer, so a write that cannot go out at once breaks it.
  bool send(std::uint32_t type, std::string_view payload);

  // Reads what the socket holds now, without waiting, and takes the reply to the
  // oldest request sent if it has come whole (it must be of `type`); events before it
  // are queued. Nothing while it has not come; broken() tells whether it never will.
  std::optional<std::string> takeReply(std::uint32_t type);

  // Reads whatever the socket holds now without waiting and queues its events.
  // A reply nobody waits for breaks the connection (it would desynchronise requests).
  void readAvailable();

  // The next queued event, if any.
  std::optional<IpcMessage> nextEvent();

 private:
  explicit IpcConnection(int fd) : fd_(fd) {}
  bool writeAll(std::string_view bytes, std::chrono::steady_clock::time_point deadline);
  bool writeRequest(std::uint32_t type, std::string_view payload,
                    std::chrono::steady_clock::time_point deadline);
  // Reads once; false on end of file or error (EAGAIN is not an error).
  bool readOnce();
  // Reads until the socket holds nothing more (a burst to its end; the socket buffer
  // bounds each round); false on end of file or error.
  bool readBurst();
  // Takes complete messages out of the buffer: events to the queue, the first reply to
  // `reply` (when given), which must be of `replyType`. False on a malformed header, a
  // reply nobody waits for or one of another type: the stream is out of step.
  bool parse(std::optional<std::string>* reply, std::uint32_t replyType = 0);

  int fd_ = -1;
  bool broken_ = false;
  std::string input_;
  std::deque<IpcMessage> events_;
};

// Whether a compositor answers the version request on `path` within `timeout`
// (connect and request together).
bool ipcAnswers(const std::string& path, std::chrono::milliseconds timeout);

}  // namespace tovrin::platform::sway
