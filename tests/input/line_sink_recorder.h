#pragma once
// A line sink for the input tests: keeps every line, safe to send to from any thread.

#include "helper/protocol/line_writer.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::testing {

class InputLineRecorder final : public LineSink {
 public:
  void send(std::string_view line) override {
    std::lock_guard guard(mutex_);
    lines_.emplace_back(line);
  }
  // The lines sent since the last call.
  std::vector<std::string> take() {
    std::lock_guard guard(mutex_);
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
  }
  std::size_t count() {
    std::lock_guard guard(mutex_);
    return lines_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace tovrin::testing
