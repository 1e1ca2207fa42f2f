#pragma once
// Reads a child's standard output one line at a time and waits for the reply to one
// request by its type and id, passing over everything else: the lines the helper sends
// unasked (the events after hello, pushed snapshots) and replies to other requests.
// A timed round trip then ends at its own reply, never at a line that was already
// waiting.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin::bench {

// True when `line` is {"type":"<type>","id":<id> followed by "," or "}".
bool isReplyTo(std::string_view line, std::string_view type, std::int64_t id);

class ReplyReader {
 public:
  explicit ReplyReader(int fd) : fd_(fd), buffer_(1 << 16) {}

  // The next line, without its newline; valid until the next call. Nothing at the end
  // of the output, or when `timeoutSeconds` (if not negative) passed first. A negative
  // timeout waits in a plain blocking read, which adds nothing to a timed path.
  std::optional<std::string_view> nextLine(double timeoutSeconds = -1);

  // The reply of that type with that id; the lines before it are passed over and
  // counted in passedOver(). Lines after it stay for the next call.
  std::optional<std::string_view> awaitReply(std::string_view type, std::int64_t id,
                                             double timeoutSeconds = -1);

  // Lines passed over by awaitReply so far.
  long passedOver() const { return passedOver_; }
  // Whole lines already read from the descriptor and not yet returned.
  std::size_t linesWaiting() const;

 private:
  bool fill(double timeoutSeconds);

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first byte not yet returned
  std::size_t end_ = 0;    // one past the last byte read
  long passedOver_ = 0;
};

}  // namespace tovrin::bench
