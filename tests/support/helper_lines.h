#pragma once
// The real helper, started on the test desktop, with the lines it wrote kept in order
// and parsed: tests wait for a line that matches, read on from there, and count.

#include "tests/support/helper_process.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovrin::testing {

// A member of a line, or null when the line has none.
inline const nlohmann::json& field(const nlohmann::json& line, const char* key) {
  static const nlohmann::json absent;
  auto found = line.find(key);
  return found == line.end() ? absent : *found;
}

class HelperLines {
 public:
  explicit HelperLines(HelperOptions options = {});

  using Match = std::function<bool(const nlohmann::json&)>;
  // The first line after the last one returned that matches; null after the timeout.
  nlohmann::json waitFor(const Match& match, double timeoutSeconds = 8.0);
  // Sends a command with an "id" and waits for the line of `type` carrying that id.
  nlohmann::json request(const std::string& command, const std::string& type,
                         double timeoutSeconds = 8.0);
  // The barrier: sends ping `id` and waits for its pong, so every line the helper wrote
  // for what was sent before is in seen(). False when no pong came.
  bool roundTrip(std::int64_t id, double timeoutSeconds = 8.0);
  // The barrier for desktop events: asks for a snapshot (negative ids) until one is
  // answered with the window list, then makes a ping round trip. The helper has then
  // read the desktop as it was when asked, every line about what happened on it before
  // is in seen(), and whatever changes after is news to it. The hello line promises
  // nothing of the kind. False when no window list came.
  bool waitForDesktop(double timeoutSeconds = 8.0);
  // Reads whatever comes for that long.
  void collect(double seconds);
  int count(const Match& match) const;
  const std::vector<nlohmann::json>& seen() const { return lines_; }
  HelperProcess& process() { return process_; }

 private:
  bool readOne(double timeoutSeconds);
  HelperProcess process_;
  std::vector<nlohmann::json> lines_;
  std::size_t next_ = 0;
  std::int64_t barrierId_ = 0;  // the ids of waitForDesktop's commands count down from -1
};

}  // namespace tovrin::testing
