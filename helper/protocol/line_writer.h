#pragma once
// The one writer of standard output: each line leaves whole, never interleaved with
// another, whatever the number of threads sending.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace tovrin {

// Where lines go. The program has exactly one, the LineWriter `output`; tests record.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Writes the line and a newline as one unit; callable from any thread.
  virtual void send(std::string_view line) = 0;
};

class LineWriter final : public LineSink {
 public:
  explicit LineWriter(int fd = 1) : fd_(fd) {}

  // Returns once every byte is written. Ends the process with status 0 when the
  // descriptor can no longer be written: that is how the helper learns its host is gone.
  void send(std::string_view line) override;

 private:
  std::mutex lock_;  // held for the whole write of one line
  int fd_;
};

// The error line, {"type":"error","id":…,"message":…}.
std::string errorLine(std::optional<std::int64_t> id, std::string_view message);
void sendError(LineSink& out, std::optional<std::int64_t> id, std::string_view message);

}  // namespace tovrin
