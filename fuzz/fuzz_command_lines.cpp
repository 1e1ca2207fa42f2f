// Standard input as the host may send it: arbitrary bytes, cut into reads of varying
// size, go through the line splitter and the parser. Checked on every line:
// - the splitter hands on nothing longer than the limit, with no newline, never blank;
// - the reply the helper writes (error or pong) is one JSON object without raw control
//   characters, in valid UTF-8 whatever bytes the line held;
// - a line is "not a JSON object" exactly when nlohmann, reading the whole tree, says
//   so (numbers beyond a double, which nlohmann refuses, and NUL bytes, which it takes
//   for the end, aside);
// - the quick reader of flat lines, where it reads a line, gives what the full one does.

#include "helper/protocol/command.h"
#include "helper/protocol/command_members.h"
#include "helper/protocol/constants.h"
#include "helper/protocol/line_splitter.h"
#include "helper/protocol/line_writer.h"
#include "helper/protocol/overflowing_numbers.h"
#include "helper/protocol/parser.h"
#include "helper/protocol/pong_line.h"
#include "helper/text/replace_invalid_utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

using tovrin::Command;
using tovrin::InvalidLine;
using tovrin::ParsedLine;

[[noreturn]] void fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(line.size() > 200 ? 200 : line.size()),
               line.data());
  std::abort();
}

void checkWritten(const std::string& written) {
  for (char c : written) {
    if (static_cast<unsigned char>(c) < 32) fail("control character in an outbound line", written);
  }
  if (tovrin::replaceInvalidUTF8(written) != written) fail("outbound line is not UTF-8", written);
  auto value = nlohmann::json::parse(written, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) fail("outbound line is not a JSON object", written);
}

bool isObjectText(std::string_view line) {
  auto value = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
  return value.is_object();
}

void checkLine(std::string_view line) {
  if (line.size() > static_cast<std::size_t>(tovrin::maxCommandBytes)) fail("over-long line", line);
  if (line.find('\n') != std::string_view::npos) fail("newline inside a line", line);
  if (line.find_first_not_of(" \t") == std::string_view::npos) fail("blank line handed on", line);

  ParsedLine parsed = tovrin::parseCommand(line);
  bool malformed = false;
  if (const auto* invalid = std::get_if<InvalidLine>(&parsed)) {
    checkWritten(tovrin::errorLine(invalid->id, invalid->message));
    malformed = invalid->message == "malformed command: not a JSON object";
  } else if (const auto* ping = std::get_if<tovrin::commands::Ping>(&std::get<Command>(parsed))) {
    checkWritten(tovrin::pongLine(ping->id));
  }

  if (auto quick = tovrin::readFlatCommandMembers(line)) {
    if (quick != tovrin::readCommandMembersFully(line)) fail("the quick reader disagrees", line);
  }

  if (line.find('\0') != std::string_view::npos) {
    if (!malformed) fail("a line with a NUL byte was read as an object", line);
    return;
  }
  bool object = isObjectText(line);
  if (!object) {
    auto readable = tovrin::replaceOverflowingNumbers(line);
    object = readable && isObjectText(*readable);
  }
  if (object == malformed) fail("disagrees with nlohmann on what is a JSON object", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the size of the reads, from 1 byte to a whole 16384 block.
  std::size_t readSize = 1 + static_cast<std::size_t>(data[0]) * 64;
  if (readSize > 16384) readSize = 16384;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::size_t overflows = 0;
  tovrin::LineSplitter splitter(checkLine, [&] { ++overflows; });
  for (std::size_t at = 0; at < input.size(); at += readSize) {
    splitter.feed(input.substr(at, readSize));
  }
  // Each over-long line is reported once: never more reports than could fit.
  if (overflows > input.size() / (static_cast<std::size_t>(tovrin::maxCommandBytes) + 1)) {
    fail("more over-long reports than over-long lines", input.substr(0, 200));
  }
  return 0;
}
