#include "tests/support/x_server_files.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tovrin::testing {
namespace {

// The state letter and process group of a process, from /proc/<pid>/stat.
bool readStat(const std::filesystem::path& process, std::string& command, char& state,
              pid_t& group) {
  std::string stat;
  std::getline(std::ifstream(process / "stat"), stat);
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  command = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 2));
  pid_t parent = 0;
  rest >> state >> parent >> group;
  return static_cast<bool>(rest);
}

// Gone, or a zombie nobody has reaped yet.
bool running(pid_t pid) {
  std::string command;
  char state = 0;
  pid_t group = 0;
  return readStat("/proc/" + std::to_string(pid), command, state, group) && state != 'Z';
}

}  // namespace

std::string xwaylandDisplayInGroup(pid_t group) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string command;
    char state = 0;
    pid_t processGroup = 0;
    if (!readStat(entry.path(), command, state, processGroup)) continue;
    if (command != "Xwayland" || processGroup != group) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    for (std::string argument; std::getline(cmdline, argument, '\0');) {
      if (argument.size() > 1 && argument[0] == ':') return argument;
    }
  }
  return {};
}

void removeStaleXServerFiles(const std::string& display, bool socketToo) {
  if (display.size() < 2 || display[0] != ':') return;
  const std::string number = display.substr(1);
  const std::string lock = "/tmp/.X" + number + "-lock";
  pid_t owner = 0;
  if (!(std::ifstream(lock) >> owner) || owner <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (running(owner)) {
    if (std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::error_code ignored;
  std::filesystem::remove(lock, ignored);
  if (socketToo) std::filesystem::remove("/tmp/.X11-unix/X" + number, ignored);
}

}  // namespace tovrin::testing
