#include "tests/x11input/desktop_session.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace tovrin::testing {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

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
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    std::optional<std::string> text = helper_.readLine(left);
    if (!text) return std::nullopt;
    nlohmann::json line = nlohmann::json::parse(*text);
    if (wanted(line)) return line;
    if (skipped != nullptr) skipped->push_back(std::move(line));
  }
}

bool DesktopHelper::roundTrip(int id, std::vector<nlohmann::json>* before) {
  send(R"({"type":"ping","id":)" + std::to_string(id) + "}");
  return awaitLine(
             [id](const nlohmann::json& line) { return hasType(line, "pong") && line["id"] == id; },
             5.0, before)
      .has_value();
}

bool hasType(const nlohmann::json& line, const char* type) {
  return line.is_object() && line.value("type", "") == type;
}

}  // namespace tovrin::testing
