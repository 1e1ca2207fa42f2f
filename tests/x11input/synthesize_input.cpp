// Makes up input on the desktop DISPLAY names, for the demo run and benchmarks. Each
// argument is one action, done in order:
//
//   keys:N            N taps of the letter a
//   button:B:N        N clicks of button B (1 left, 3 right, 2 middle, 4/5 wheel)
//   hold:MODIFIER     press alt, super, shift or control
//   release:MODIFIER  release it
//   move:X:Y          move the pointer to root coordinates X, Y
//   pause:MS          wait MS milliseconds
//
// Exit status 0 once the server has handled everything, 1 on a bad action or no server.

#include "tests/x11input/synthetic_input.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> fields(const std::string& action) {
  std::vector<std::string> parts;
  std::stringstream stream(action);
  for (std::string part; std::getline(stream, part, ':');) parts.push_back(part);
  return parts;
}

bool number(const std::string& text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < 0 || parsed > 100000) return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using tovrin::testing::SyntheticInput;
  namespace keysym = tovrin::testing::keysym;
  const char* display = std::getenv("DISPLAY");
  auto input = SyntheticInput::open(display != nullptr ? display : "");
  if (!input) {
    std::fprintf(stderr, "synthesize_input: no display with XTEST\n");
    return 1;
  }
  const std::map<std::string, std::uint32_t> modifiers = {{"alt", keysym::altLeft},
                                                          {"super", keysym::superLeft},
                                                          {"shift", keysym::shiftLeft},
                                                          {"control", keysym::controlLeft}};
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::string> parts = fields(argv[i]);
    int a = 0;
    int b = 0;
    bool ok = false;
    if (parts.size() == 2 && parts[0] == "keys" && number(parts[1], a)) {
      ok = input->tapKey(keysym::letterA, a);
    } else if (parts.size() == 3 && parts[0] == "button" && number(parts[1], a) &&
               number(parts[2], b) && a >= 1 && a <= 255) {
      input->clickButton(static_cast<std::uint8_t>(a), b);
      ok = true;
    } else if (parts.size() == 2 && (parts[0] == "hold" || parts[0] == "release") &&
               modifiers.contains(parts[1])) {
      const std::uint32_t symbol = modifiers.at(parts[1]);
      ok = parts[0] == "hold" ? input->pressKey(symbol) : input->releaseKey(symbol);
    } else if (parts.size() == 3 && parts[0] == "move" && number(parts[1], a) &&
               number(parts[2], b)) {
      input->movePointer(a, b);
      ok = true;
    } else if (parts.size() == 2 && parts[0] == "pause" && number(parts[1], a)) {
      input->sync();
      std::this_thread::sleep_for(std::chrono::milliseconds(a));
      ok = true;
    }
    if (!ok) {
      std::fprintf(stderr, "synthesize_input: cannot do \"%s\"\n", argv[i]);
      return 1;
    }
  }
  input->sync();
  return 0;
}
