/*
 * Turns command-line arguments into settings, with one table row per option giving its field,
 * range and divisor. A rejected argument adds a diagnostic and parsing goes on, leaving the
 * setting as it was. When an option is repeated, the last valid value wins.
 */
#include "helper/protocol/arguments.h"

#include "helper/protocol/constants.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace tovrin {
namespace {

struct OptionRule {
  std::string_view name;
  double HelperSettings::*field;
  // Both limits are inclusive and in the option's own unit, checked before dividing:
  // --resync-ms=250 is just accepted and stored as 0.25.
  double lowest;
  double highest;
  double divisor;  // 1000 for the options given in milliseconds
};

constexpr OptionRule optionRules[] = {
    {"--fullscreen-idle-hz", &HelperSettings::fullscreenIdleHz, 0, 60, 1},
    {"--fullscreen-tolerance-pt", &HelperSettings::fullscreenTolerance, 0, 64, 1},
    {"--fullscreen-follow-up-ms", &HelperSettings::fullscreenFollowUpDelay, 0, 10000, 1000},
    {"--resync-ms", &HelperSettings::resyncInterval, 250, 600000, 1000},
    {"--input-hz", &HelperSettings::inputHz, minInputHz, maxInputHz, 1},
    {"--input-idle-hz", &HelperSettings::inputIdleHz, minInputHz, maxInputHz, 1},
    {"--input-idle-after-ms", &HelperSettings::inputIdleAfter, 100, 600000, 1000},
};

// The whole text must be a number.
std::optional<double> readNumber(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so "60x" is caught by the end
  // check; empty text is an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string_view leadingCharacters(std::string_view text, std::size_t count) {
  std::size_t index = 0;
  for (std::size_t characters = 0; index < text.size() && characters < count; ++characters) {
    // The first byte is taken whatever it is, so the loop advances even on a stray continuation
    // byte.
    ++index;
    // Continuation bytes (10xxxxxx) belong to the character already counted.
    while (index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) {
      ++index;
    }
  }
  return text.substr(0, index);
}

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  ParsedArguments parsed;
  for (const std::string& argument : arguments) {
    if (argument == "--version") {
      parsed.printVersion = true;
      continue;
    }
    std::string_view text = argument;
    std::size_t equals = text.find('=');
    // A known option without '=' also ends here, as an unknown argument.
    if (!text.starts_with("--") || equals == std::string_view::npos) {
      parsed.diagnostics.push_back("ignoring unknown argument " +
                                   std::string(leadingCharacters(text, 64)));
      continue;
    }
    std::string_view name = text.substr(0, equals);
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : optionRules) {
      if (candidate.name == name) rule = &candidate;
    }
    if (rule == nullptr) {
      parsed.diagnostics.push_back("ignoring unknown option " +
                                   std::string(leadingCharacters(name, 64)));
      continue;
    }
    std::optional<double> value = readNumber(text.substr(equals + 1));
    // from_chars accepts "nan" and "inf". The finite check is needed because NaN compares false
    // with both limits and would pass the range test.
    if (!value || !std::isfinite(*value) || *value < rule->lowest || *value > rule->highest) {
      parsed.diagnostics.push_back("ignoring invalid " + std::string(name) + " value");
      continue;
    }
    parsed.settings.*(rule->field) = *value / rule->divisor;
  }
  return parsed;
}

}  // namespace tovrin
