#include "tests/kwin/kwin_desktop.h"

#include <asio/io_context.hpp>
#include "tests/support/eventually.h"

#include "tests/support/desktop_root.h"
#include "tests/support/x_server_files.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tovrin::testing {
namespace {

// The machine's folders a program of a Debian root shares, and where they go in it: /tmp
// (the runtime folder, the X11 sockets, the fixture's files), /proc, /dev and /sys.
std::vector<std::pair<std::string, std::string>> sharedWithRoot(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> shared;
  for (const char* folder : {"/tmp", "/proc", "/dev", "/sys"}) {
    shared.emplace_back(folder, root + folder);
  }
  return shared;
}

// In a child about to run a program of the root `root`: a mount namespace of its own
// (nothing it mounts reaches this machine's), `shared` bound in, and the root as "/".
// False when one of them failed. Allocates nothing: the parent may have threads.
bool enterRoot(const std::string& root,
               const std::vector<std::pair<std::string, std::string>>& shared) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  for (const auto& [from, to] : shared) {
    if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
  }
  return chroot(root.c_str()) == 0 && chdir("/") == 0;
}

// Runs `argv` in a session of its own, with `root` (when not empty) as its root.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment, int outFd,
            const std::string& root = {}) {
  const auto shared = root.empty() ? decltype(sharedWithRoot(root)){} : sharedWithRoot(root);
  std::vector<char*> args, env;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(outFd >= 0 ? outFd : null, 2);
    if (!root.empty() && !enterRoot(root, shared)) {
      perror("entering the desktop root");
      _exit(126);
    }
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  return pid;
}

// Connects to the given address, not to the session bus of whoever runs the tests. Marking it as a
// bus client makes sd-bus say Hello and get a unique name. Returns null on failure; otherwise the
// caller owns the connection.
sd_bus* openBus(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  return bus;
}

// The question goes to the bus daemon, not to KWin, so a stopped KWin still counts as present. An
// unreachable bus or a failed call reads as absent.
bool kwinOnBus(const std::string& address) {
  sd_bus* bus = openBus(address);
  if (bus == nullptr) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // sd-bus stores a "b" value in an int, so a bool would be too small here.
  int has = 0;
  bool on = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                               "org.kde.KWin") >= 0 &&
            sd_bus_message_read(reply, "b", &has) >= 0 && has != 0;
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return on;
}

// The display argument of the XWayland that `parent` started; empty while there is none.
std::string xwaylandDisplayOf(pid_t parent) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string stat;
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last one. In "812 (Xwayland) S 640" the text from close + 2 is "S 640",
    // giving state S and parent 640. A process that vanished leaves an empty line and is skipped.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(Xwayland)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid != parent) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    // Arguments in cmdline end in NUL bytes; the first that starts with a colon and has more after
    // it, such as ":1", is the display.
    for (std::string argument; std::getline(cmdline, argument, '\0');) {
      if (argument.size() > 1 && argument[0] == ':') return argument;
    }
  }
  return {};
}

// The X display whose socket the process `pid` listens on itself; empty when none. KWin 6
// starts XWayland only when the first X client connects to the sockets it holds.
std::string xDisplayListenedBy(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (!error && target.starts_with("socket:[")) {
      inodes.insert(target.substr(8, target.size() - 9));
    }
  }
  std::ifstream table("/proc/net/unix");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string slot, references, protocol, flags, type, state, inode, path;
    fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
    const std::string prefix = "/tmp/.X11-unix/X";
    std::size_t at = path.find(prefix);
    if (inodes.count(inode) != 0 && at != std::string::npos && at <= 1) {
      return ":" + path.substr(at + prefix.size());
    }
  }
  return {};
}

// Reads the state letter of each thread, two characters past the closing parenthesis. A thread
// whose stat can't be read has ended and does not hold up the answer; a process without a task
// directory gives false.
bool everyThreadStopped(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  if (error) return false;
  for (const auto& task : tasks) {
    std::string stat;
    std::getline(std::ifstream(task.path() / "stat"), stat);
    std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'T') {
      return false;
    }
  }
  return true;
}

}  // namespace

KwinDesktop::KwinDesktop() : root_(requestedDesktopRoot("TOVRIN_KWIN_ROOT").value_or("")) {
  char templ[] = "/tmp/tovrin-kwin-XXXXXX";
  if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = templ;
  runtimeDir_ = directory_ + "/run";
  mkdir(runtimeDir_.c_str(), 0700);
  std::filesystem::create_directories(directory_ + "/bin");
  std::filesystem::create_directories(directory_ + "/home/.config");
  // KWin 6 holds the pointer back at the edge between outputs (100 px by default); the
  // tests move it across and expect it where they put it.
  std::ofstream(directory_ + "/home/.config/kwinrc")
      << "[Desktops]\nNumber=2\nRows=1\n[EdgeBarrier]\nEdgeBarrier=0\nCornerBarrier=false\n";
  // A plain copy carries no file capability.
  // Under /tmp, which the root shares, so the same path runs there.
  std::filesystem::copy_file(root_ + "/usr/bin/kwin_wayland", directory_ + "/bin/kwin_wayland");
  chmod((directory_ + "/bin/kwin_wayland").c_str(), 0755);
  socketName_ = "tovrin-kwin-" + std::to_string(getpid());

  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  bus_ =
      spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
            {"PATH=/usr/bin:/bin"}, pipeFds[1]);
  close(pipeFds[1]);
  std::string address;
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') address += c;
  close(pipeFds[0]);
  if (address.empty()) throw std::runtime_error("no private session bus");
  busAddress_ = address;
  startKwin();
}

void KwinDesktop::startKwin() {
  int log = open((directory_ + "/kwin.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  kwin_ = spawn({directory_ + "/bin/kwin_wayland", "--virtual", "--socket", socketName_, "--width",
                 "1920", "--height", "1080", "--output-count", "2", "--xwayland"},
                {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_, "XDG_RUNTIME_DIR=" + runtimeDir_,
                 "HOME=" + directory_ + "/home", "XDG_CONFIG_HOME=" + directory_ + "/home/.config",
                 "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin",
                 // Fake input for every client, so the tests can move the pointer.
                 "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"},
                log, root_);
  close(log);
  bool up = eventually(
      [this] {
        return std::filesystem::exists(runtimeDir_ + "/" + socketName_) && kwinOnBus(busAddress_);
      },
      30.0);
  // KWin picks the X display number (a free one) and hands XWayland its sockets.
  up = up && eventually(
                 [this] {
                   xDisplay_ = xwaylandDisplayOf(kwin_);
                   if (xDisplay_.empty()) xDisplay_ = xDisplayListenedBy(kwin_);
                   return !xDisplay_.empty() &&
                          std::filesystem::exists("/tmp/.X11-unix/X" + xDisplay_.substr(1));
                 },
                 30.0);
  kwinStarted_ = kwinStarted_ || up;
  if (!up) {
    std::string logPath = directory_ + "/kwin.log";
    stop();
    throw std::runtime_error("headless KWin did not start; see " + logPath);
  }
}

KwinDesktop::~KwinDesktop() {
  stop();
}

void KwinDesktop::stop() {
  for (pid_t* pid : {&kwin_, &bus_}) {
    if (*pid <= 0) continue;
    ::kill(*pid, SIGTERM);
    if (!eventually([pid] { return waitpid(*pid, nullptr, WNOHANG) == *pid; }, 5.0)) {
      ::kill(*pid, SIGKILL);
      waitpid(*pid, nullptr, 0);
    }
    ::kill(-*pid, SIGKILL);  // whatever it started
    *pid = -1;
  }
  removeStaleXServerFiles(xDisplay_, true);
  if (directory_.empty()) return;
  // The log is kept for a KWin that did not start.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, ignored)) {
    if (entry.path().filename() != "kwin.log") std::filesystem::remove_all(entry.path(), ignored);
  }
  if (!std::filesystem::exists(directory_ + "/kwin.log", ignored) ||
      std::filesystem::file_size(directory_ + "/kwin.log", ignored) == 0 || kwinStarted_) {
    std::filesystem::remove_all(directory_, ignored);
  }
}

void KwinDesktop::pause(bool stopped) {
  if (kwin_ <= 0) return;
  ::kill(kwin_, stopped ? SIGSTOP : SIGCONT);
  // A stop is delivered, not done, when kill returns: until the thread it woke runs, the
  // others (QtDBus's among them) go on answering. Wait until each has stopped.
  if (stopped) eventually([this] { return everyThreadStopped(kwin_); }, 10.0);
}

void KwinDesktop::kill() {
  if (kwin_ <= 0) return;
  ::kill(kwin_, SIGKILL);
  waitpid(kwin_, nullptr, 0);
  ::kill(-kwin_, SIGKILL);
  kwin_ = -1;
  removeStaleXServerFiles(xDisplay_, true);
  eventually([this] { return !kwinOnBus(busAddress_); }, 10.0);
  std::error_code ignored;
  std::filesystem::remove(runtimeDir_ + "/" + socketName_, ignored);
  std::filesystem::remove(runtimeDir_ + "/" + socketName_ + ".lock", ignored);
}

void KwinDesktop::restart() {
  kill();
  startKwin();
}

// The last three entries are bare names without "=", so code that splits entries into name and
// value has to pass over them, as the idle test does.
std::vector<std::string> KwinDesktop::helperEnvironment() const {
  return {"WAYLAND_DISPLAY=" + socketName_,
          "XDG_RUNTIME_DIR=" + runtimeDir_,
          "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
          "SWAYSOCK",
          "I3SOCK",
          "DISPLAY"};
}

bool KwinDesktop::runScript(const std::string& text) {
  std::string path = directory_ + "/script-" + std::to_string(++scripts_) + ".js";
  std::ofstream(path) << text;
  sd_bus* bus = openBus(busAddress_);
  if (bus == nullptr) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  std::int32_t id = -1;
  std::string name = "tovrin-test-" + std::to_string(scripts_);
  bool ran =
      sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                         &error, &reply, "ss", path.c_str(), name.c_str()) >= 0 &&
      sd_bus_message_read(reply, "i", &id) >= 0 && id >= 0;
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  // The number KWin returns counts the loaded scripts and may name another one; start
  // runs each loaded script that does not run yet.
  if (ran) {
    ran = sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start",
                             &error, nullptr, "") >= 0;
    sd_bus_error_free(&error);
  }
  sd_bus_flush_close_unref(bus);
  return ran;
}

namespace {

// The text a script sent back; nothing until it has.
int scriptDone(sd_bus_message* message, void* answer, sd_bus_error*) {
  const char* text = nullptr;
  if (sd_bus_message_read(message, "s", &text) >= 0) {
    *static_cast<std::optional<std::string>*>(answer) = text;
  }
  return sd_bus_reply_method_return(message, "");
}

}  // namespace

std::optional<std::string> KwinDesktop::evaluate(const std::string& text,
                                                 const std::string& expression) {
  sd_bus* bus = openBus(busAddress_);
  if (bus == nullptr) return std::nullopt;
  const char* unique = nullptr;
  std::optional<std::string> answer;
  static const sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("done", "s", "", scriptDone, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  sd_bus_slot* slot = nullptr;
  bool ran = sd_bus_get_unique_name(bus, &unique) >= 0 &&
             sd_bus_add_object_vtable(bus, &slot, "/com/tovrin/Test", "com.tovrin.Test", vtable,
                                      &answer) >= 0 &&
             runScript(text + "\ncallDBus(\"" + unique +
                       "\", \"/com/tovrin/Test\", \"com.tovrin.Test\", \"done\", String(" +
                       expression + "));\n");
  ran = ran && eventually(
                   [bus, &answer] {
                     while (sd_bus_process(bus, nullptr) > 0) {
                     }
                     return answer.has_value();
                   },
                   10.0);
  sd_bus_slot_unref(slot);
  sd_bus_flush_close_unref(bus);
  return ran ? answer : std::nullopt;
}

bool KwinDesktop::runScriptToEnd(const std::string& text) {
  return evaluate(text, "''").has_value();
}

bool KwinDesktop::scriptLoaded(const std::string& name) {
  sd_bus* bus = openBus(busAddress_);
  if (bus == nullptr) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int loaded = 0;
  bool answered = sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                                     "isScriptLoaded", &error, &reply, "s", name.c_str()) >= 0 &&
                  sd_bus_message_read(reply, "b", &loaded) >= 0;
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return answered && loaded != 0;
}

bool KwinDesktop::unloadScript(const std::string& name) {
  sd_bus* bus = openBus(busAddress_);
  if (bus == nullptr) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int unloaded = 0;
  bool answered = sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                                     "unloadScript", &error, &reply, "s", name.c_str()) >= 0 &&
                  sd_bus_message_read(reply, "b", &unloaded) >= 0;
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return answered && unloaded != 0;
}

// The reply's content is dropped; true says only that the call returned without an error.
bool KwinDesktop::callKwin(const char* member, int argument) {
  sd_bus* bus = openBus(busAddress_);
  if (bus == nullptr) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool answered = sd_bus_call_method(bus, "org.kde.KWin", "/KWin", "org.kde.KWin", member, &error,
                                     nullptr, "i", argument) >= 0;
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return answered;
}

std::string KwinDesktop::version() {
  sd_bus* bus = openBus(busAddress_);
  if (bus == nullptr) return {};
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const char* text = nullptr;
  std::string version;
  if (sd_bus_call_method(bus, "org.kde.KWin", "/KWin", "org.kde.KWin", "supportInformation", &error,
                         &reply, "") >= 0 &&
      sd_bus_message_read(reply, "s", &text) >= 0) {
    const std::string information = text;
    const std::string key = "KWin version: ";
    if (std::size_t at = information.find(key); at != std::string::npos) {
      at += key.size();
      version = information.substr(at, information.find('\n', at) - at);
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return version;
}

std::string KwinDesktop::helperBusName(pid_t pid) {
  sd_bus* bus = openBus(busAddress_);
  if (bus == nullptr) return {};
  std::string found;
  char** names = nullptr;
  if (sd_bus_list_names(bus, &names, nullptr) >= 0 && names != nullptr) {
    for (char** name = names; *name != nullptr; ++name) {
      if (found.empty() && **name == ':') {
        sd_bus_creds* creds = nullptr;
        pid_t owner = 0;
        if (sd_bus_get_name_creds(bus, *name, SD_BUS_CREDS_PID, &creds) >= 0 &&
            sd_bus_creds_get_pid(creds, &owner) >= 0 && owner == pid) {
          found = *name;
        }
        sd_bus_creds_unref(creds);
      }
      free(*name);
    }
    free(names);
  }
  sd_bus_flush_close_unref(bus);
  return found;
}

std::string KwinDesktop::helperToken(pid_t pid) {
  const std::string name = helperBusName(pid);
  if (name.empty()) return {};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_, error)) {
    if (!entry.path().filename().string().starts_with("tovrin-kwin-")) continue;
    std::stringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    const std::string script = text.str();
    if (script.find('"' + name + '"') == std::string::npos) continue;
    const std::string key = "var helperToken = \"";
    std::size_t at = script.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    return script.substr(at, script.find('"', at) - at);
  }
  return {};
}

std::string KwinDesktop::forgeReport(pid_t pid, const std::string& text) {
  // The helper's connection: the name whose process is `pid`.
  const std::string target = helperBusName(pid);
  if (target.empty()) return "no helper on the bus";
  sd_bus* bus = openBus(busAddress_);
  if (bus == nullptr) return "no bus";
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::string answer;
  if (sd_bus_call_method(bus, target.c_str(), "/com/tovrin/Helper", "com.tovrin.Helper", "report",
                         &error, nullptr, "ss", helperToken(pid).c_str(), text.c_str()) < 0) {
    answer = error.name != nullptr ? error.name : "failed";
  }
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return answer;
}

bool KwinDesktop::movePointer(double x, double y) {
  pid_t pid = spawn({TOVRIN_KWIN_FAKE_POINTER_PATH, std::to_string(x), std::to_string(y)},
                    {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + socketName_}, -1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::unique_ptr<ClientProcess> KwinDesktop::waylandClient() {
  return std::make_unique<ClientProcess>(
      std::vector<std::string>{TOVRIN_WAYLAND_TEST_CLIENT_PATH},
      std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + socketName_});
}

}  // namespace tovrin::testing

namespace tovrin::testing {

// Reads the display at the time of the call, so a client made after a restart reaches the new
// XWayland.
std::unique_ptr<ClientProcess> KwinDesktop::x11Client() {
  return std::make_unique<ClientProcess>(std::vector<std::string>{TOVRIN_TEST_CLIENT_PATH},
                                         std::vector<std::string>{"DISPLAY=" + xDisplay_});
}

bool runUntil(asio::io_context& loop, const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    loop.restart();
    loop.run_for(std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace tovrin::testing
