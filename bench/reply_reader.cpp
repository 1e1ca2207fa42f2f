#include "bench/reply_reader.h"

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace tovrin::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, for poll; -1 (wait for ever) without one.
int millisecondsLeft(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

std::optional<Clock::time_point> deadlineAfter(double timeoutSeconds) {
  if (timeoutSeconds < 0) return std::nullopt;
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
}

}  // namespace

bool isReplyTo(std::string_view line, std::string_view type, std::int64_t id) {
  constexpr std::string_view head = "{\"type\":\"";
  constexpr std::string_view idKey = "\",\"id\":";
  if (!line.starts_with(head)) return false;
  line.remove_prefix(head.size());
  if (!line.starts_with(type)) return false;
  line.remove_prefix(type.size());
  if (!line.starts_with(idKey)) return false;
  line.remove_prefix(idKey.size());
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, id).ptr;
  const std::string_view number(digits, static_cast<std::size_t>(end - digits));
  if (!line.starts_with(number)) return false;
  line.remove_prefix(number.size());
  return !line.empty() && (line.front() == ',' || line.front() == '}');
}

std::size_t ReplyReader::linesWaiting() const {
  return static_cast<std::size_t>(std::count(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                                             buffer_.begin() + static_cast<std::ptrdiff_t>(end_),
                                             '\n'));
}

std::optional<std::string_view> ReplyReader::nextLine(double timeoutSeconds) {
  const auto deadline = deadlineAfter(timeoutSeconds);
  std::size_t scanned = begin_;
  while (true) {
    if (const void* newline = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned)) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer_.data());
      std::string_view line(buffer_.data() + begin_, at - begin_);
      begin_ = at + 1;
      return line;
    }
    scanned = end_;
    // Room for more: the unfinished line moves to the front, or the buffer grows.
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      scanned -= begin_;
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    if (!fill(deadline ? std::chrono::duration<double>(*deadline - Clock::now()).count() : -1))
      return std::nullopt;
  }
}

std::optional<std::string_view> ReplyReader::awaitReply(std::string_view type, std::int64_t id,
                                                        double timeoutSeconds) {
  const auto deadline = deadlineAfter(timeoutSeconds);
  while (true) {
    const double left =
        deadline ? std::max(0.0, std::chrono::duration<double>(*deadline - Clock::now()).count())
                 : -1;
    auto line = nextLine(left);
    if (!line) return std::nullopt;
    if (isReplyTo(*line, type, id)) return line;
    ++passedOver_;
  }
}

// Reads what the descriptor has after end_; false at the end of the output, on an
// error, or when the time ran out first.
bool ReplyReader::fill(double timeoutSeconds) {
  const auto deadline = deadlineAfter(timeoutSeconds);
  while (true) {
    if (deadline) {
      pollfd entry{fd_, POLLIN, 0};
      const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
    }
    const ssize_t count = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    end_ += static_cast<std::size_t>(count);
    return true;
  }
}

}  // namespace tovrin::bench
