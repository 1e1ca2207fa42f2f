#pragma once
// The one writer of standard output: each line leaves whole, never interleaved with
// another, whatever the number of threads sending.

#include <sys/uio.h>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// Where lines go. The program has exactly one, the LineWriter `output`; tests record.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Writes the line and a newline as one unit; callable from any thread.
  virtual void send(std::string_view line) = 0;
  // The same for a line given in pieces, which go out as one line, in order: a caller
  // that keeps a large part of its line from one to the next need not copy it into the
  // rest. By default the pieces are joined and sent.
  virtual void sendPieces(std::initializer_list<std::string_view> pieces);
};

class LineWriter final : public LineSink {
 public:
  explicit LineWriter(int fd = 1) : fd_(fd) {}

  // Returns once every byte is written. Ends the process with status 0 when the
  // descriptor can no longer be written: that is how the helper learns its host is gone.
  void send(std::string_view line) override;
  // One writev of the pieces and the newline, under the same lock as send.
  void sendPieces(std::initializer_list<std::string_view> pieces) override;

  // While a Hold lives, the lines its thread sends through this writer are gathered and
  // leave together when it ends: the replies to one read's commands cost one write, and
  // wake the host once instead of once a line. They also leave once they reach
  // heldBytesLimit, at flushHeldLines, and at a normal exit. Lines of other threads are
  // not held; they may overtake. A Hold inside another on the same thread changes
  // nothing.
  class Hold {
   public:
    explicit Hold(LineWriter& writer);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    friend class LineWriter;
    friend void flushHeldLines();
    LineWriter& writer_;
    std::string lines_;
    bool outermost_;
  };

  static constexpr std::size_t heldBytesLimit = 65536;

 private:
  friend void flushHeldLines();
  // Writes the parts as one piece, whatever number of calls the descriptor needs; the
  // parts' iovecs are used up on the way.
  void write(iovec* parts, int count);

  std::mutex lock_;  // held for the whole write of one line, or of the held lines
  int fd_;
};

// Writes what the calling thread holds at once (before a wait that would delay it).
void flushHeldLines();

// The error line, {"type":"error","id":…,"message":…}.
std::string errorLine(std::optional<std::int64_t> id, std::string_view message);
void sendError(LineSink& out, std::optional<std::int64_t> id, std::string_view message);

}  // namespace tovrin
