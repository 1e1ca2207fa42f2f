#include "helper/platform/backends/sway/sway_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tovrin::platform::sway {
namespace {

constexpr std::string_view magic = "i3-ipc";
constexpr std::size_t headerBytes = magic.size() + 8;
// Far above any tree a desktop holds; a larger length means the stream is out of step.
constexpr std::uint32_t maxPayloadBytes = 64u << 20;

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::unique_ptr<IpcConnection> IpcConnection::open(const std::string& path) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return nullptr;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  // A local stream socket connects at once or not at all (a full backlog says EAGAIN).
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<IpcConnection>(new IpcConnection(fd));
}

IpcConnection::~IpcConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool IpcConnection::writeAll(std::string_view bytes,
                             std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t written = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      int wait = remainingMs(deadline);
      if (wait == 0 || ::poll(&p, 1, wait) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool IpcConnection::readOnce() {
  char chunk[65536];
  for (;;) {
    ssize_t got = ::recv(fd_, chunk, sizeof(chunk), 0);
    if (got > 0) {
      input_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

bool IpcConnection::parse(std::optional<std::string>* reply, std::uint32_t replyType) {
  std::size_t at = 0;
  while (input_.size() - at >= headerBytes) {
    if (std::string_view(input_).substr(at, magic.size()) != magic) return false;
    std::uint32_t length = 0, type = 0;
    std::memcpy(&length, input_.data() + at + magic.size(), 4);
    std::memcpy(&type, input_.data() + at + magic.size() + 4, 4);
    if (length > maxPayloadBytes) return false;
    if (input_.size() - at - headerBytes < length) break;
    std::string payload = input_.substr(at + headerBytes, length);
    at += headerBytes + length;
    if ((type & ipc::eventBit) != 0) {
      events_.push_back({type, std::move(payload)});
    } else if (reply != nullptr && !*reply && type == replyType) {
      *reply = std::move(payload);
      break;  // what follows belongs to later requests or is an event after it
    } else {
      return false;
    }
  }
  input_.erase(0, at);
  return true;
}

bool IpcConnection::writeRequest(std::uint32_t type, std::string_view payload,
                                 std::chrono::steady_clock::time_point deadline) {
  std::string message(magic);
  auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  message.append(payload);
  if (writeAll(message, deadline)) return true;
  broken_ = true;
  return false;
}

std::optional<std::string> IpcConnection::request(std::uint32_t type, std::string_view payload,
                                                  std::chrono::milliseconds timeout) {
  if (broken_) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!writeRequest(type, payload, deadline)) return std::nullopt;
  std::optional<std::string> reply;
  for (;;) {
    if (!parse(&reply, type)) break;
    if (reply) {
      // Complete events after the reply go to the queue now: the socket will not turn
      // readable again for bytes already read.
      if (!parse(nullptr)) broken_ = true;
      return reply;
    }
    pollfd p{fd_, POLLIN, 0};
    int wait = remainingMs(deadline);
    if (wait == 0 || ::poll(&p, 1, wait) <= 0) break;
    if (!readOnce()) break;
  }
  broken_ = true;
  return std::nullopt;
}

bool IpcConnection::send(std::uint32_t type, std::string_view payload) {
  return !broken_ && writeRequest(type, payload, std::chrono::steady_clock::now());
}

std::optional<std::string> IpcConnection::takeReply(std::uint32_t type) {
  if (broken_) return std::nullopt;
  std::optional<std::string> reply;
  // What was read already may hold it; later replies stay in the buffer for the next
  // call.
  bool inStep = parse(&reply, type);
  if (inStep && !reply) inStep = readBurst() && parse(&reply, type);
  if (!inStep) broken_ = true;
  return reply;
}

bool IpcConnection::readBurst() {
  for (int round = 0; round < 64; ++round) {
    std::size_t before = input_.size();
    if (!readOnce()) return false;
    if (input_.size() == before) break;
  }
  return true;
}

void IpcConnection::readAvailable() {
  if (broken_) return;
  // Events read before an end of file still count (a shutdown event, say).
  bool open = readBurst();
  if (!parse(nullptr) || !open) broken_ = true;
}

std::optional<IpcMessage> IpcConnection::nextEvent() {
  if (events_.empty()) return std::nullopt;
  IpcMessage event = std::move(events_.front());
  events_.pop_front();
  return event;
}

bool ipcAnswers(const std::string& path, std::chrono::milliseconds timeout) {
  auto connection = IpcConnection::open(path);
  return connection && connection->request(ipc::getVersion, {}, timeout).has_value();
}

}  // namespace tovrin::platform::sway
