#pragma once
// A line sink that keeps every line, for the fullscreen, poller and workspace tests.

#include "helper/protocol/line_writer.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovrin::testing {

class LineRecorder final : public LineSink {
 public:
  void send(std::string_view line) override { lines.emplace_back(line); }
  // The lines sent since the last call.
  std::vector<std::string> take() {
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
  }
  std::vector<std::string> lines;
};

}  // namespace tovrin::testing
