#include "tests/support/helper_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace tovrin::testing {
namespace {

using Clock = std::chrono::steady_clock;

double secondsUntil(Clock::time_point deadline) {
  return std::chrono::duration<double>(deadline - Clock::now()).count();
}

}  // namespace

HelperLines::HelperLines(HelperOptions options) : process_(std::move(options)) {
  nlohmann::json hello =
      waitFor([](const nlohmann::json& line) { return field(line, "type") == "hello"; });
  EXPECT_FALSE(hello.is_null()) << "no hello line";
}

bool HelperLines::readOne(double timeoutSeconds) {
  std::optional<std::string> line = process_.readLine(timeoutSeconds);
  if (!line) return false;
  nlohmann::json parsed = nlohmann::json::parse(*line, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << *line;
  lines_.push_back(parsed.is_discarded() ? nlohmann::json::object() : parsed);
  return true;
}

nlohmann::json HelperLines::waitFor(const Match& match, double timeoutSeconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(timeoutSeconds));
  for (;;) {
    for (; next_ < lines_.size(); ++next_) {
      if (match(lines_[next_])) return lines_[next_++];
    }
    double left = secondsUntil(deadline);
    if (left <= 0 || !readOne(left)) return nullptr;
  }
}

nlohmann::json HelperLines::request(const std::string& command, const std::string& type,
                                    double timeoutSeconds) {
  nlohmann::json id = nlohmann::json::parse(command)["id"];
  process_.write(command + "\n");
  nlohmann::json reply = waitFor(
      [&](const nlohmann::json& line) {
        return field(line, "type") == type && line.contains("id") && field(line, "id") == id;
      },
      timeoutSeconds);
  EXPECT_FALSE(reply.is_null()) << "no " << type << " reply to " << command;
  return reply.is_null() ? nlohmann::json::object() : reply;
}

bool HelperLines::roundTrip(std::int64_t id, double timeoutSeconds) {
  return !request(pingLine(id), "pong", timeoutSeconds).empty();
}

bool HelperLines::waitForDesktop(double timeoutSeconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(timeoutSeconds));
  while (secondsUntil(deadline) > 0) {
    const std::int64_t id = --barrierId_;
    process_.write(R"({"type":"snapshot","id":)" + std::to_string(id) + "}\n");
    nlohmann::json reply = waitFor(
        [id](const nlohmann::json& line) { return line.contains("id") && field(line, "id") == id; },
        secondsUntil(deadline));
    if (reply.is_null()) break;
    if (field(reply, "type") == "snapshot") {
      // The lines of the events that reading found leave after the snapshot line.
      return roundTrip(--barrierId_, std::max(0.0, secondsUntil(deadline)));
    }
    // Not connected yet ("window list unavailable"): ask again in a moment.
    collect(std::min(0.05, secondsUntil(deadline)));
  }
  ADD_FAILURE() << "the helper did not read the desktop";
  return false;
}

void HelperLines::collect(double seconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(seconds));
  while (secondsUntil(deadline) > 0 && readOne(secondsUntil(deadline))) {
  }
}

int HelperLines::count(const Match& match) const {
  int n = 0;
  for (const nlohmann::json& line : lines_) n += match(line) ? 1 : 0;
  return n;
}

}  // namespace tovrin::testing
