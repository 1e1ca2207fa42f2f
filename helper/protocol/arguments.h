#pragma once
// Reading the command line: "--version", "--help" and "--name=value" options.

#include "helper/protocol/settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

struct ParsedArguments {
  HelperSettings settings;
  bool printVersion = false;
  bool printHelp = false;  // "--help" was among the arguments; it wins over "--version"
  std::vector<std::string> diagnostics;  // one per unused argument or value, in order
  bool operator==(const ParsedArguments&) const = default;
};

// `arguments` excludes the program name. Pure.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// What "--help" prints: the usage, every option with its range and default, the
// environment. Ends with a newline.
std::string usageText();

// The first `count` characters of the text (whole UTF-8 sequences are kept together).
std::string_view leadingCharacters(std::string_view text, std::size_t count);

}  // namespace tovrin
