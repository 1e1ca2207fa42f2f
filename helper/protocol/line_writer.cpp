#include "helper/protocol/line_writer.h"

#include "helper/protocol/constants.h"
#include "helper/protocol/json_text.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tovrin {

namespace {

// The calling thread's outermost Hold; a plain pointer, so it is still there for the
// flush at exit, after the thread's own thread_local objects are gone.
thread_local LineWriter::Hold* heldHere = nullptr;

void flushAtExit() {
  flushHeldLines();
}

}  // namespace

void LineSink::sendPieces(std::initializer_list<std::string_view> pieces) {
  std::string line;
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  line.reserve(size);
  for (std::string_view piece : pieces) line += piece;
  send(line);
}

namespace {

iovec partOf(std::string_view text) {
  return {const_cast<char*>(text.data()), text.size()};
}

}  // namespace

void LineWriter::send(std::string_view line) {
  sendPieces({line});
}

// The line and its newline leave in one writev, without copying the pieces together.
void LineWriter::sendPieces(std::initializer_list<std::string_view> pieces) {
  if (heldHere != nullptr && &heldHere->writer_ == this) {
    std::string& held = heldHere->lines_;
    for (std::string_view piece : pieces) held += piece;
    held += '\n';
    if (held.size() >= heldBytesLimit) flushHeldLines();
    return;
  }
  constexpr std::size_t mostPieces = 8;
  // More than a line is ever made of: joined, rather than the line written in two.
  if (pieces.size() > mostPieces) {
    LineSink::sendPieces(pieces);
    return;
  }
  iovec parts[mostPieces + 1];
  int count = 0;
  for (std::string_view piece : pieces) {
    if (!piece.empty()) parts[count++] = partOf(piece);
  }
  parts[count++] = partOf("\n");
  write(parts, count);
}

void LineWriter::write(iovec* parts, int count) {
  iovec* next = parts;
  int remaining = count;

  std::lock_guard guard(lock_);
  while (remaining > 0) {
    ssize_t written = ::writev(fd_, next, remaining);
    if (written > 0) {
      // Step over what went out; a partial write leaves the rest for the next call.
      auto left = static_cast<std::size_t>(written);
      while (remaining > 0 && left >= next->iov_len) {
        left -= next->iov_len;
        ++next;
        --remaining;
      }
      if (remaining > 0) {
        next->iov_base = static_cast<char*>(next->iov_base) + left;
        next->iov_len -= left;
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

LineWriter::Hold::Hold(LineWriter& writer) : writer_(writer), outermost_(heldHere == nullptr) {
  if (!outermost_) return;
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(flushAtExit); });
  lines_.reserve(1024);
  heldHere = this;
}

LineWriter::Hold::~Hold() {
  if (!outermost_) return;
  flushHeldLines();
  heldHere = nullptr;
}

void flushHeldLines() {
  LineWriter::Hold* hold = heldHere;
  if (hold == nullptr || hold->lines_.empty()) return;
  iovec part = partOf(hold->lines_);
  hold->writer_.write(&part, 1);
  hold->lines_.clear();
}

std::string errorLine(std::optional<std::int64_t> id, std::string_view message) {
  return JSONObject(160)
      .string("type", "error")
      .integer("id", id)
      .string("message", message)
      .finish();
}

void sendError(LineSink& out, std::optional<std::int64_t> id, std::string_view message) {
  out.send(errorLine(id, message));
}

}  // namespace tovrin
