#include "helper/protocol/line_writer.h"

#include "helper/protocol/constants.h"
#include "helper/protocol/json_text.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/uio.h>
#include <unistd.h>

namespace tovrin {

void LineWriter::send(std::string_view line) {
  // The line and its newline leave in one writev: one piece for the descriptor, and no
  // copy of the line.
  static const char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()},
                    {const_cast<char*>(&newline), 1}};
  iovec* next = parts;
  int remaining = 2;

  std::lock_guard guard(lock_);
  while (remaining > 0) {
    ssize_t written = ::writev(fd_, next, remaining);
    if (written > 0) {
      // Step over what went out; a partial write leaves the rest for the next call.
      auto count = static_cast<std::size_t>(written);
      while (remaining > 0 && count >= next->iov_len) {
        count -= next->iov_len;
        ++next;
        --remaining;
      }
      if (remaining > 0) {
        next->iov_base = static_cast<char*>(next->iov_base) + count;
        next->iov_len -= count;
      }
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
