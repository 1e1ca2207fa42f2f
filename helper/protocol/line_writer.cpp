#include "helper/protocol/line_writer.h"

#include "helper/protocol/constants.h"
#include "helper/protocol/json_text.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace tovrin {

void LineWriter::send(std::string_view line) {
  std::string bytes;
  bytes.reserve(line.size() + 1);
  bytes.append(line);
  bytes += '\n';

  std::lock_guard guard(lock_);
  const char* next = bytes.data();
  std::size_t remaining = bytes.size();
  while (remaining > 0) {
    ssize_t written = ::write(fd_, next, remaining);
    if (written > 0) {
      next += written;
      remaining -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      // A non-blocking descriptor that is full: wait for the host to read, for ever.
      pollfd entry{fd_, POLLOUT, 0};
      (void)::poll(&entry, 1, stdoutFullPollMs);
      continue;
    }
    // 0 bytes, EPIPE or any other error: the host is gone. No exit handlers, no
    // flushing, and the lock stays held so nothing else is written.
    ::_exit(0);
  }
}

std::string errorLine(std::optional<std::int64_t> id, std::string_view message) {
  return JSONObject(160).string("type", "error").integer("id", id).string("message", message).finish();
}

void sendError(LineSink& out, std::optional<std::int64_t> id, std::string_view message) {
  out.send(errorLine(id, message));
}

}  // namespace tovrin
