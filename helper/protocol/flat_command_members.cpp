// The quick reader of command lines: a flat object such as {"type":"ping","id":7}.
// It reads nothing it is not sure of; whatever it declines goes to the full reader.

#include "helper/protocol/command_members.h"

#include <charconv>
#include <cstdint>

namespace tovrin {
namespace {

using nlohmann::json;

class FlatReader {
 public:
  explicit FlatReader(std::string_view text) : text_(text) {}

  // Nothing when the text is not of the flat form.
  std::optional<CommandMembers> read() {
    CommandMembers members;
    if (!take('{')) return std::nullopt;
    if (take('}')) return atEnd() ? std::optional(std::move(members)) : std::nullopt;
    while (true) {
      std::optional<std::string_view> name = plainString();
      if (!name || !take(':')) return std::nullopt;
      std::optional<json> value = scalar();
      if (!value) return std::nullopt;
      if (auto slot = commandMemberSlot(*name)) members.*slot = std::move(*value);
      if (take(',')) continue;
      if (take('}')) break;
      return std::nullopt;
    }
    if (!atEnd()) return std::nullopt;
    return members;
  }

 private:
  bool atEnd() const { return at_ == text_.size(); }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool takeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Printable ASCII only: no escapes, no control characters, nothing to check as UTF-8.
  std::optional<std::string_view> plainString() {
    if (!take('"')) return std::nullopt;
    std::size_t start = at_;
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '"') {
        ++at_;
        return text_.substr(start, at_ - 1 - start);
      }
      if (c < 0x20 || c > 0x7e || c == '\\') return std::nullopt;
      ++at_;
    }
    return std::nullopt;
  }

  std::optional<json> scalar() {
    if (at_ >= text_.size()) return std::nullopt;
    char c = text_[at_];
    if (c == '"') {
      std::optional<std::string_view> text = plainString();
      if (!text) return std::nullopt;
      return json(std::string(*text));
    }
    if (takeWord("true")) return json(true);
    if (takeWord("false")) return json(false);
    if (takeWord("null")) return json(nullptr);
    return number();
  }

  std::size_t digits() {
    std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ - start;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, stored as nlohmann stores it:
  // unsigned when whole and not negative, signed when whole and negative, else double.
  // Numbers out of range are left to the full reader.
  std::optional<json> number() {
    std::size_t start = at_;
    bool negative = take('-');
    if (take('0')) {
      // a leading zero stands alone
    } else if (digits() == 0) {
      return std::nullopt;
    }
    bool whole = true;
    if (take('.')) {
      whole = false;
      if (digits() == 0) return std::nullopt;
    }
    if (take('e') || take('E')) {
      whole = false;
      if (!take('+')) take('-');
      if (digits() == 0) return std::nullopt;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    if (whole && negative) return convert<std::int64_t>(first, last);
    if (whole) return convert<std::uint64_t>(first, last);
    return convert<double>(first, last);
  }

  template <typename Number>
  static std::optional<json> convert(const char* first, const char* last) {
    Number value{};
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return json(value);
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<CommandMembers> readFlatCommandMembers(std::string_view text) {
  return FlatReader(text).read();
}

}  // namespace tovrin
