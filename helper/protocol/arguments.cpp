#include "helper/protocol/arguments.h"

#include "helper/protocol/constants.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tovrin {
namespace {

struct OptionRule {
  std::string_view name;
  double HelperSettings::*field;
  double lowest;
  double highest;
  double divisor;  // 1000 for the options given in milliseconds
  std::string_view meaning;
};

constexpr OptionRule optionRules[] = {
    {"--fullscreen-idle-hz", &HelperSettings::fullscreenIdleHz, 0, 60, 1,
     "fullscreen checks per second while snapshots are pushed slower"},
    {"--fullscreen-tolerance-pt", &HelperSettings::fullscreenTolerance, 0, 64, 1,
     "how far a window may miss a display edge and still fill it"},
    {"--fullscreen-follow-up-ms", &HelperSettings::fullscreenFollowUpDelay, 0, 10000, 1000,
     "delay of the second fullscreen check after an activation"},
    {"--resync-ms", &HelperSettings::resyncInterval, 250, 600000, 1000,
     "age after which cached state is read again; retry time for a lost desktop"},
    {"--input-hz", &HelperSettings::inputHz, minInputHz, maxInputHz, 1,
     "input samples per second while the user is active"},
    {"--input-idle-hz", &HelperSettings::inputIdleHz, minInputHz, maxInputHz, 1,
     "input samples per second while the user is idle"},
    {"--input-idle-after-ms", &HelperSettings::inputIdleAfter, 100, 600000, 1000,
     "quiet time before the idle input rate"},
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

// Whole numbers without a fraction, the others as %g gives them.
std::string shownNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string usageText() {
  std::string text =
      "usage: TovrinHelper [--name=value ...]\n"
      "       TovrinHelper --version | --help\n"
      "\n"
      "The native helper of the Tovrin desktop app. The app starts it as a child and\n"
      "writes one JSON command per line to its standard input, such as\n"
      "{\"type\":\"ping\",\"id\":1}; the helper writes one JSON object per line to its\n"
      "standard output, replies and events, starting with {\"type\":\"hello\",...}. It\n"
      "ends, with status 0, on {\"type\":\"quit\"}, at the end of its input, when its\n"
      "parent exits or when its output can no longer be written.\n"
      "\n"
      "Options, each as --name=value in one argument; an unknown one or a value out of\n"
      "range is skipped with a diagnostic on standard error:\n";
  const HelperSettings defaults;
  for (const OptionRule& rule : optionRules) {
    // The value's unit is the name's last word.
    const std::string_view unit = rule.name.ends_with("-hz")   ? "HZ"
                                  : rule.name.ends_with("-ms") ? "MS"
                                                               : "PT";
    text += "  " + std::string(rule.name) + "=" + std::string(unit) + "\n      " +
            std::string(rule.meaning) + "\n      (" + shownNumber(rule.lowest) + " to " +
            shownNumber(rule.highest) + ", default " +
            shownNumber(defaults.*(rule.field) * rule.divisor) + ")\n";
  }
  text +=
      "  --version\n"
      "      print \"tovrin-helper protocol " +
      std::to_string(protocolVersion) +
      "\" and exit\n"
      "  --help\n"
      "      print this text and exit\n"
      "\n"
      "Environment:\n"
      "  TOVRIN_BACKEND=NAME\n"
      "      the desktop backend to use (sway, kwin, gnome, x11 or none) instead of\n"
      "      the first that answers\n";
  return text;
}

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
    if (argument == "--help") {
      parsed.printHelp = true;
      continue;
    }
    std::string_view text = argument;
    std::size_t equals = text.find('=');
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
    if (!value || !std::isfinite(*value) || *value < rule->lowest || *value > rule->highest) {
      parsed.diagnostics.push_back("ignoring invalid " + std::string(name) + " value");
      continue;
    }
    parsed.settings.*(rule->field) = *value / rule->divisor;
  }
  return parsed;
}

}  // namespace tovrin
