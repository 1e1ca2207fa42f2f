#include "helper/protocol/command_members.h"

#include "helper/protocol/overflowing_numbers.h"

namespace tovrin {
namespace {

using nlohmann::json;

// Events of nlohmann's parser: no tree is built, so a line costs no allocation beyond
// the strings that are kept, and nesting costs a counter, not a stack of values.
class TopLevelReader {
 public:
  explicit TopLevelReader(CommandMembers& members) : members_(members) {}

  bool isObject() const { return isObject_; }

  bool null() { return keep(json(nullptr)); }
  bool boolean(bool value) { return keep(json(value)); }
  bool number_integer(json::number_integer_t value) { return keep(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return keep(json(value)); }
  bool number_float(json::number_float_t value, const json::string_t&) { return keep(json(value)); }
  bool string(json::string_t& value) { return targeted() ? keep(json(std::move(value))) : true; }
  bool binary(json::binary_t&) { return true; }  // JSON text has none
  bool start_object(std::size_t) {
    if (depth_ == 0) isObject_ = true;
    if (depth_ == 1) keep(json::object());
    ++depth_;
    return true;
  }
  bool key(json::string_t& name) {
    if (depth_ == 1) slot_ = commandMemberSlot(name);
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    if (depth_ == 1) keep(json::array());
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // A value directly inside the top-level object, after one of the keys we read.
  bool targeted() const { return depth_ == 1 && slot_ != nullptr; }
  bool keep(json value) {
    if (targeted()) members_.*slot_ = std::move(value);
    return true;
  }

  CommandMembers& members_;
  std::optional<json> CommandMembers::*slot_ = nullptr;
  std::size_t depth_ = 0;
  bool isObject_ = false;
};

std::optional<CommandMembers> readStandardJSON(std::string_view text) {
  CommandMembers members;
  TopLevelReader reader(members);
  bool parsed =
      json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json,
                      /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed || !reader.isObject()) return std::nullopt;
  return members;
}

}  // namespace

std::optional<json> CommandMembers::*commandMemberSlot(std::string_view name) {
  if (name == "type") return &CommandMembers::type;
  if (name == "id") return &CommandMembers::id;
  if (name == "hz") return &CommandMembers::hz;
  if (name == "on") return &CommandMembers::on;
  if (name == "pid") return &CommandMembers::pid;
  if (name == "colour") return &CommandMembers::colour;
  if (name == "icon") return &CommandMembers::icon;
  return nullptr;
}

const json* CommandMembers::find(std::string_view name) const {
  auto slot = commandMemberSlot(name);
  if (slot == nullptr || !(this->*slot)) return nullptr;
  return &*(this->*slot);
}

std::optional<CommandMembers> readCommandMembers(std::string_view text) {
  if (auto members = readFlatCommandMembers(text)) return members;
  return readCommandMembersFully(text);
}

std::optional<CommandMembers> readCommandMembersFully(std::string_view text) {
  // nlohmann takes a NUL byte for the end of the input; JSON text never holds one.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (auto members = readStandardJSON(text)) return members;
  // Perhaps only a number too large for a double; the common case never comes here.
  if (std::optional<std::string> readable = replaceOverflowingNumbers(text)) {
    return readStandardJSON(*readable);
  }
  return std::nullopt;
}

}  // namespace tovrin
