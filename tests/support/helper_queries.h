#pragma once
// What the desktop tests ask the helper again and again, written once: the windows of a
// process in a snapshot, a snapshot asked for until the desktop has settled, and the
// matcher for an unsolicited line.

#include "tests/support/helper_lines.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::testing {

// The windows of `pid` in a "snapshot" line, front to back; none when it is no snapshot.
std::vector<nlohmann::json> windowsOf(const nlohmann::json& snapshot, pid_t pid);

// Asks for snapshots until one satisfies `done`; that one, or the last answer (a
// snapshot, or the failure answer of a compositor too busy to reply) after the limit.
// A failure answer is asked again, never handed to `done`.
nlohmann::json snapshotUntil(HelperLines& helper,
                             const std::function<bool(const nlohmann::json&)>& done,
                             double limitSeconds = 15.0);

// Matches a line of that "type", about the process `pid` when one is given.
HelperLines::Match event(std::string type, std::optional<pid_t> pid = std::nullopt);

}  // namespace tovrin::testing
