#pragma once
// The test desktop these tests share (started by the ctest fixture), and the helper
// running on it.

#include "tests/support/helper_process.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::testing {

// DISPLAY=... and DBUS_SESSION_BUS_ADDRESS=... of the fixture's desktop.
std::vector<std::string> desktopEnvironment();
// The display name alone, e.g. ":3".
std::string desktopDisplay();

// A helper on the desktop whose hello line has been read.
class DesktopHelper {
 public:
  explicit DesktopHelper(std::vector<std::string> environment = desktopEnvironment(),
                         std::vector<std::string> arguments = {});

  HelperProcess& process() { return helper_; }
  void send(const std::string& line) { helper_.write(line + "\n"); }

  // Reads lines until one satisfies `wanted`, which is returned; the others go to
  // `skipped` when given. Nothing on timeout.
  std::optional<nlohmann::json> awaitLine(const std::function<bool(const nlohmann::json&)>& wanted,
                                          double timeoutSeconds = 5.0,
                                          std::vector<nlohmann::json>* skipped = nullptr);
  // Sends ping `id` and reads up to its pong; the lines before it go to `before`.
  bool roundTrip(int id, std::vector<nlohmann::json>* before = nullptr);

 private:
  HelperProcess helper_;
};

bool hasType(const nlohmann::json& line, const char* type);

}  // namespace tovrin::testing
