/*
 * Gives each command its own plain struct inside one variant, so the alternative held says which
 * command it is and the fields carry its arguments. A line parses to either a Command or an
 * InvalidLine, never both. Equality is member by member, so whole parse results can be compared
 * directly.
 */
#pragma once
// The twelve commands the host can send, and the outcome of parsing one line.

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tovrin {

namespace commands {
struct Snapshot {
  std::int64_t id;
  bool operator==(const Snapshot&) const = default;
};
struct SetPollRate {
  // The type keeps no range, and a NaN here would make a command unequal even to itself.
  double hz;
  bool operator==(const SetPollRate&) const = default;
};
struct Ping {
  std::int64_t id;
  bool operator==(const Ping&) const = default;
};
struct Displays {
  std::int64_t id;
  bool operator==(const Displays&) const = default;
};
struct Frontmost {
  std::int64_t id;
  bool operator==(const Frontmost&) const = default;
};
struct AppInfo {
  std::int64_t id;
  // A JSON integer may need 64 bits, so it has to be known to fit 32 before it is stored here.
  std::int32_t pid;
  bool operator==(const AppInfo&) const = default;
};
struct InputAccess {
  std::int64_t id;
  bool operator==(const InputAccess&) const = default;
};
struct SetInputCounting {
  bool on;
  bool operator==(const SetInputCounting&) const = default;
};
struct Diag {
  std::int64_t id;
  bool operator==(const Diag&) const = default;
};
struct FullscreenState {
  std::int64_t id;
  bool operator==(const FullscreenState&) const = default;
};
struct SetAppIcon {
  std::int64_t id;
  std::optional<std::string> icon;  // absent: remove the custom icon
  std::string colour;
  bool operator==(const SetAppIcon&) const = default;
};
struct Quit {
  bool operator==(const Quit&) const = default;
};
}  // namespace commands

using Command = std::variant<commands::Snapshot, commands::SetPollRate, commands::Ping,
                             commands::Displays, commands::Frontmost, commands::AppInfo,
                             commands::InputAccess, commands::SetInputCounting, commands::Diag,
                             commands::FullscreenState, commands::SetAppIcon, commands::Quit>;

// A line that is not a valid command: what its error line carries.
struct InvalidLine {
  // Without a value, errorLine writes the id as null.
  std::optional<std::int64_t> id;
  std::string message;
  bool operator==(const InvalidLine&) const = default;
};

using ParsedLine = std::variant<Command, InvalidLine>;

}  // namespace tovrin
