#include "helper/protocol/parser.h"

#include "helper/protocol/arguments.h"
#include "helper/protocol/command_members.h"
#include "helper/protocol/constants.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tovrin {

using nlohmann::json;

bool isJSONBool(const json* value) {
  return value != nullptr && value->is_boolean();
}

std::optional<bool> jsonBool(const json* value) {
  if (!isJSONBool(value)) return std::nullopt;
  return value->get<bool>();
}

std::optional<double> jsonNumber(const json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;  // booleans are not numbers
  double number = value->get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Goes through double, so 5, 5.0 and 5e0 all give 5, while 5.5 is refused. Past the bound
// neighbouring integers share a double: 9007199254740993 would read as 9007199254740992, and a
// reply could carry another id than the one sent. The bound also keeps the cast within range.
std::optional<std::int64_t> jsonInteger(const json* value) {
  std::optional<double> number = jsonNumber(value);
  if (!number || std::round(*number) != *number || std::fabs(*number) > 9007199254740991.0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*number);
}

bool isColourId(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

namespace {

const json* member(const CommandMembers& object, const char* name) {
  return object.find(name);
}

// The type as error messages show it: at most 64 characters, then "…".
std::string shownType(std::string_view type) {
  std::string_view head = leadingCharacters(type, 64);
  std::string shown(head);
  // A head shorter than the type means something was cut, so a type that fits is shown without the
  // ellipsis.
  if (head.size() < type.size()) shown += "\u2026";
  return shown;
}

// The outer optional tells whether the arguments were accepted; the optional path inside the
// command tells whether an icon was given. The colour is required in both cases.
std::optional<Command> readSetAppIcon(std::int64_t id, const CommandMembers& object) {
  const json* colour = member(object, "colour");
  if (colour == nullptr || !colour->is_string() ||
      !isColourId(colour->get_ref<const std::string&>())) {
    return std::nullopt;
  }
  const json* icon = member(object, "icon");
  // A missing icon is refused, but an explicit null is accepted and gives a command without a
  // path.
  if (icon == nullptr) return std::nullopt;
  if (icon->is_null()) {
    return commands::SetAppIcon{id, std::nullopt, colour->get<std::string>()};
  }
  if (!icon->is_string()) return std::nullopt;
  const auto& path = icon->get_ref<const std::string&>();
  // The limit counts bytes, not characters. An empty path fails the first test, as does a relative
  // one.
  if (!path.starts_with('/') || path.size() > 1024) return std::nullopt;
  // A NUL would cut the path short wherever it reaches the file system.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return commands::SetAppIcon{id, path, colour->get<std::string>()};
}

enum class IdRule { required, optional };

// A known command's line: `id` is present whenever its row requires one.
struct CommandLine {
  std::string_view type;
  std::optional<std::int64_t> id;
  // Refers to a local of parseCommand, so a CommandLine must not be kept after its reader returns.
  const CommandMembers& object;

  InvalidLine invalidArguments() const { return {id, shownType(type) + ": invalid arguments"}; }
};

// The commands that carry nothing but their id.
template <typename T>
ParsedLine readIdOnly(const CommandLine& line) {
  // Dereferencing an empty optional is undefined, so this reader belongs only in rows marked
  // IdRule::required.
  return Command{T{*line.id}};
}

ParsedLine readSetPollRate(const CommandLine& line) {
  std::optional<double> hz = jsonNumber(member(line.object, "hz"));
  // Zero passes, and no upper limit is applied here. The id serves only the error; the command
  // does not carry it.
  if (!hz || *hz < 0) return InvalidLine{line.id, "setPollRate: \"hz\" must be a number >= 0"};
  return Command{commands::SetPollRate{*hz}};
}

ParsedLine readAppInfo(const CommandLine& line) {
  std::optional<std::int64_t> pid = jsonInteger(member(line.object, "pid"));
  // The upper bound is the largest int32, so the cast below cannot change the value: 2147483648 is
  // refused instead of wrapping.
  if (!pid || *pid < 1 || *pid > 2147483647) return line.invalidArguments();
  return Command{commands::AppInfo{*line.id, static_cast<std::int32_t>(*pid)}};
}

ParsedLine readSetInputCounting(const CommandLine& line) {
  std::optional<bool> on = jsonBool(member(line.object, "on"));
  if (!on) return InvalidLine{line.id, "setInputCounting: \"on\" must be true or false"};
  return Command{commands::SetInputCounting{*on}};
}

ParsedLine readAppIcon(const CommandLine& line) {
  std::optional<Command> command = readSetAppIcon(*line.id, line.object);
  if (!command) return line.invalidArguments();
  return *command;
}

// Looks at no member, so a quit with a missing or unusable id is still accepted.
ParsedLine readQuit(const CommandLine&) {
  return Command{commands::Quit{}};
}

// One row per command: its type, whether it needs an integer "id", and how its members
// become the command or the error it deserves. A member a command reads must also be
// one that CommandMembers keeps.
struct CommandRow {
  std::string_view type;
  IdRule idRule;
  ParsedLine (*read)(const CommandLine& line);
};

// The types are distinct, so the order of rows does not affect which one is found. A reader in an
// optional row must not dereference the id without testing it.
constexpr CommandRow commandRows[] = {
    {"snapshot", IdRule::required, readIdOnly<commands::Snapshot>},
    {"setPollRate", IdRule::optional, readSetPollRate},
    {"ping", IdRule::required, readIdOnly<commands::Ping>},
    {"displays", IdRule::required, readIdOnly<commands::Displays>},
    {"frontmost", IdRule::required, readIdOnly<commands::Frontmost>},
    {"appInfo", IdRule::required, readAppInfo},
    {"inputAccess", IdRule::required, readIdOnly<commands::InputAccess>},
    {"setInputCounting", IdRule::optional, readSetInputCounting},
    {"diag", IdRule::required, readIdOnly<commands::Diag>},
    {"fullscreenState", IdRule::required, readIdOnly<commands::FullscreenState>},
    {"setAppIcon", IdRule::required, readAppIcon},
    {"quit", IdRule::optional, readQuit},
};

}  // namespace

std::vector<std::string_view> commandTypes() {
  std::vector<std::string_view> types;
  for (const CommandRow& row : commandRows) types.push_back(row.type);
  return types;
}

ParsedLine parseCommand(std::string_view line) {
  std::optional<CommandMembers> members = readCommandMembers(line);
  if (!members) return InvalidLine{std::nullopt, "malformed command: not a JSON object"};
  const CommandMembers& object = *members;

  // Read before the type is checked, so that the errors about the type can carry it. An id such as
  // 1.5 or "7" counts as absent.
  std::optional<std::int64_t> id = jsonInteger(member(object, "id"));
  const json* typeMember = member(object, "type");
  if (typeMember == nullptr || !typeMember->is_string()) {
    return InvalidLine{id, "malformed command: missing \"type\""};
  }
  const auto& type = typeMember->get_ref<const std::string&>();

  for (const CommandRow& row : commandRows) {
    if (row.type != type) continue;
    if (row.idRule == IdRule::required && !id) {
      return InvalidLine{std::nullopt, shownType(type) + ": missing or non-integer \"id\""};
    }
    return row.read({type, id, object});
  }
  return InvalidLine{id, "unknown command type \"" + shownType(type) + "\""};
}

}  // namespace tovrin
