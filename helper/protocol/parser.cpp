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
  if (head.size() < type.size()) shown += "\u2026";
  return shown;
}

std::optional<Command> readSetAppIcon(std::int64_t id, const CommandMembers& object) {
  const json* colour = member(object, "colour");
  if (colour == nullptr || !colour->is_string() ||
      !isColourId(colour->get_ref<const std::string&>())) {
    return std::nullopt;
  }
  const json* icon = member(object, "icon");
  if (icon == nullptr) return std::nullopt;
  if (icon->is_null()) {
    return commands::SetAppIcon{id, std::nullopt, colour->get<std::string>()};
  }
  if (!icon->is_string()) return std::nullopt;
  const auto& path = icon->get_ref<const std::string&>();
  if (!path.starts_with('/') || path.size() > 1024) return std::nullopt;
  // A NUL would cut the path short wherever it reaches the file system.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return commands::SetAppIcon{id, path, colour->get<std::string>()};
}

enum class IdRule { required, optional };

struct CommandRow {
  std::string_view type;
  IdRule idRule;
};

constexpr CommandRow commandRows[] = {
    {"snapshot", IdRule::required},    {"setPollRate", IdRule::optional},
    {"ping", IdRule::required},        {"displays", IdRule::required},
    {"frontmost", IdRule::required},   {"appInfo", IdRule::required},
    {"inputAccess", IdRule::required}, {"setInputCounting", IdRule::optional},
    {"diag", IdRule::required},        {"fullscreenState", IdRule::required},
    {"setAppIcon", IdRule::required},  {"quit", IdRule::optional},
};

// Reads the members of a known command; `id` is present whenever the row requires it.
ParsedLine readCommand(std::string_view type, std::optional<std::int64_t> id,
                       const CommandMembers& object) {
  auto invalidArguments = [&] { return InvalidLine{id, shownType(type) + ": invalid arguments"}; };
  if (type == "snapshot") return Command{commands::Snapshot{*id}};
  if (type == "setPollRate") {
    std::optional<double> hz = jsonNumber(member(object, "hz"));
    if (!hz || *hz < 0) return InvalidLine{id, "setPollRate: \"hz\" must be a number >= 0"};
    return Command{commands::SetPollRate{*hz}};
  }
  if (type == "ping") return Command{commands::Ping{*id}};
  if (type == "displays") return Command{commands::Displays{*id}};
  if (type == "frontmost") return Command{commands::Frontmost{*id}};
  if (type == "appInfo") {
    std::optional<std::int64_t> pid = jsonInteger(member(object, "pid"));
    if (!pid || *pid < 1 || *pid > 2147483647) return invalidArguments();
    return Command{commands::AppInfo{*id, static_cast<std::int32_t>(*pid)}};
  }
  if (type == "inputAccess") return Command{commands::InputAccess{*id}};
  if (type == "setInputCounting") {
    std::optional<bool> on = jsonBool(member(object, "on"));
    if (!on) return InvalidLine{id, "setInputCounting: \"on\" must be true or false"};
    return Command{commands::SetInputCounting{*on}};
  }
  if (type == "diag") return Command{commands::Diag{*id}};
  if (type == "fullscreenState") return Command{commands::FullscreenState{*id}};
  if (type == "setAppIcon") {
    std::optional<Command> command = readSetAppIcon(*id, object);
    if (!command) return invalidArguments();
    return *command;
  }
  return Command{commands::Quit{}};
}

}  // namespace

ParsedLine parseCommand(std::string_view line) {
  std::optional<CommandMembers> members = readCommandMembers(line);
  if (!members) return InvalidLine{std::nullopt, "malformed command: not a JSON object"};
  const CommandMembers& object = *members;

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
    return readCommand(type, id, object);
  }
  return InvalidLine{id, "unknown command type \"" + shownType(type) + "\""};
}

}  // namespace tovrin
