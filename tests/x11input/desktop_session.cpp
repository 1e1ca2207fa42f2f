/*
 * Finds the shared desktop through the environment file its fixture writes, and talks to a helper
 * started there in lines of JSON. Construction consumes the hello line, so later reads begin after
 * it. Both reading methods draw on the same stream: a line passed over while waiting is gone
 * unless the caller gave a vector to keep it.
 */
#include "tests/x11input/desktop_session.h"

#include <fstream>
#include <stdexcept>

namespace tovrin::testing {
std::vector<std::string> desktopEnvironment() {
  std::ifstream file(std::string(TOVRIN_X11INPUT_DESKTOP_STATE) + "/desktop.env");
  std::vector<std::string> entries;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) entries.push_back(line);
  }
  if (entries.empty()) throw std::runtime_error("the test desktop is not running");
  return entries;
}

std::string desktopDisplay() {
  for (const std::string& entry : desktopEnvironment()) {
    // The prefix is eight characters long, so "DISPLAY=:3" gives ":3".
    if (entry.starts_with("DISPLAY=")) return entry.substr(8);
  }
  throw std::runtime_error("the test desktop names no display");
}

DesktopHelper::DesktopHelper(std::vector<std::string> environment,
                             std::vector<std::string> arguments)
    : helper_(
          HelperOptions{.arguments = std::move(arguments), .environment = std::move(environment)}) {
  auto hello = helper_.readLine();
  if (!hello || *hello != helloFor(helper_.pid())) {
    throw std::runtime_error("no hello from the helper: " + hello.value_or("(nothing)"));
  }
}

std::optional<nlohmann::json> DesktopHelper::awaitLine(
    const std::function<bool(const nlohmann::json&)>& wanted, double timeoutSeconds,
    std::vector<nlohmann::json>* skipped) {
  std::optional<nlohmann::json> found;
  helper_.readUntil(
      [&](std::string_view text) {
        // Throws on a line that is not JSON, so stray output is not silently skipped.
        nlohmann::json line = nlohmann::json::parse(text);
        if (wanted(line)) {
          found = std::move(line);
          return true;
        }
        if (skipped != nullptr) skipped->push_back(std::move(line));
        return false;
      },
      timeoutSeconds);
  return found;
}

bool DesktopHelper::roundTrip(int id, std::vector<nlohmann::json>* before) {
  std::vector<std::string> lines;
  const bool answered = helper_.roundTrip(id, &lines);
  if (before != nullptr) {
    // Filled in even when no pong came, so a failed round trip still shows what was read.
    for (const std::string& line : lines) before->push_back(nlohmann::json::parse(line));
  }
  return answered;
}

bool hasType(const nlohmann::json& line, const char* type) {
  // value() throws on anything but an object, hence the check first; an object without a type
  // compares as "".
  return line.is_object() && line.value("type", "") == type;
}

}  // namespace tovrin::testing
