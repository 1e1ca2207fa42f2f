// The helper on a private headless GNOME Shell, in one run:
//  - the "snapshot" round trip with 10, 100 and 300 windows, beside one bare GetState
//    call that fetches the whole window list from the extension on its private
//    connection (the cost a helper without a mirror would pay per snapshot), and the
//    connection's Peer Ping beside the same ping through the session bus;
//  - the Shell's own CPU time while 20 keys a second are typed through RemoteDesktop,
//    with the helper not counting and counting.
// Prints medians and ratios; asserts nothing.
//
//   gnome_shell_bench [repetitions] [typing seconds]

#include "bench/reply_reader.h"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. Handing it to posix_spawnp gives children whatever
// loadEnvironment has set.
extern char** environ;

namespace {

using tovrin::bench::isReplyTo;

// Steady clock, so only differences between two readings mean anything, and setting the wall clock
// does not disturb them.
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes a copy, so the caller's samples keep their order. An even count gives the upper middle
// value: 50 samples return index 25, the 26th smallest. There must be at least one value.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Changes this process's own environment, which the user-bus connections and the spawned children
// then pick up. Each line is split at its first '=', so a value such as "unix:path=/x" keeps its
// own; lines without one are skipped.
void loadEnvironment(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      ::setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
    }
  }
  ::unsetenv("DISPLAY");
}

// A child with pipes on its standard input and output.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buffered;

  explicit Child(std::vector<std::string> argv) {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
  }
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(in);
    ::close(out);
  }
  void write(const std::string& text) { (void)!::write(in, text.data(), text.size()); }
  // The next line containing `needle`; empty after the timeout.
  std::string lineWith(const std::string& needle, double timeoutSeconds = 20.0) {
    return lineWhere([&](std::string_view line) { return line.find(needle) != line.npos; },
                     timeoutSeconds);
  }
  // The reply of that type with that id (isReplyTo); empty after the timeout.
  std::string replyTo(std::string_view type, std::int64_t id, double timeoutSeconds = 20.0) {
    return lineWhere([&](std::string_view line) { return isReplyTo(line, type, id); },
                     timeoutSeconds);
  }
  template <typename Wanted>
  std::string lineWhere(const Wanted& wanted, double timeoutSeconds) {
    const double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
      std::size_t newline;
      while ((newline = buffered.find('\n')) != std::string::npos) {
        std::string line = buffered.substr(0, newline);
        buffered.erase(0, newline + 1);
        if (wanted(line)) return line;
      }
      const double left = deadline - nowSeconds();
      if (left <= 0) return {};
      pollfd descriptor{out, POLLIN, 0};
      if (::poll(&descriptor, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      char bytes[65536];
      ssize_t n = ::read(out, bytes, sizeof bytes);
      if (n <= 0) return {};
      buffered.append(bytes, static_cast<std::size_t>(n));
    }
  }
};

// The extension's private connection, as the helper opens it: the socket's name is asked
// on the session bus.
sd_bus* openPrivateConnection(sd_bus* session) {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const char* name = nullptr;
  sd_bus* peer = nullptr;
  if (sd_bus_call_method(session, "com.tovrin.desktop.Shell", "/com/tovrin/desktop/Shell",
                         "com.tovrin.desktop.Shell", "GetPrivateSocket", &error, &reply, "") >= 0 &&
      sd_bus_message_read(reply, "s", &name) >= 0 && sd_bus_new(&peer) >= 0) {
    const std::string address =
        std::string("unix:path=") + std::getenv("XDG_RUNTIME_DIR") + "/tovrin-shell/" + name;
    if (sd_bus_set_address(peer, address.c_str()) < 0 || sd_bus_start(peer) < 0) {
      peer = sd_bus_unref(peer);
    }
  }
  if (peer == nullptr) {
    std::fprintf(stderr, "GetPrivateSocket: %s\n", error.message ? error.message : "failed");
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return peer;
}

// The whole window list, fetched from the extension the plain way (or, with "Ping", the
// cheapest call through the Shell's main loop; with the Peer interface, the cheapest
// call the Shell's bus thread answers alone), on its private connection (or, with a
// destination, on the session bus).
double bareCallMs(sd_bus* bus, const char* method = "GetState",
                  const char* interface = "com.tovrin.desktop.Shell",
                  const char* path = "/com/tovrin/desktop/Shell",
                  const char* destination = nullptr) {
  const double start = nowSeconds();
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  if (sd_bus_call_method(bus, destination, path, interface, method, &error, &reply, "") < 0) {
    std::fprintf(stderr, "%s: %s\n", method, error.message ? error.message : "failed");
  } else {
    // Read it through, as a client would.
    sd_bus_message_skip(reply, nullptr);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return (nowSeconds() - start) * 1000;
}

// Counts occurrences of the key without parsing the JSON. An empty string, as after a timeout,
// gives 0. Stepping `at` by one keeps find from returning the same match again.
int windowCount(const std::string& snapshot) {
  int count = 0;
  for (std::size_t at = 0; (at = snapshot.find("\"wid\":", at)) != std::string::npos; ++at) ++count;
  return count;
}

double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The process name sits in parentheses and may itself hold spaces or ')', so fields are counted
  // from the last ')'. Two characters on is the state, field 3; skipping 11 fields leaves user and
  // system time, fields 14 and 15.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  double user = 0, system = 0;
  fields >> user >> system;
  // The kernel reports clock ticks: at 100 a second, 250 user and 50 system ticks make 3.0
  // seconds.
  return (user + system) / double(::sysconf(_SC_CLK_TCK));
}

// Holds one Mutter RemoteDesktop session on its own bus connection, started on construction and
// stopped on destruction. If no session could be created, `session` stays empty and every
// sessionCall does nothing.
struct RemoteKeys {
  sd_bus* bus = nullptr;
  std::string session;
  RemoteKeys() {
    sd_bus_open_user(&bus);
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                           "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr, &reply,
                           "") >= 0) {
      const char* path = nullptr;
      // `path` points into the reply, so it is copied before the reply is released.
      if (sd_bus_message_read(reply, "o", &path) >= 0) session = path;
    }
    sd_bus_message_unref(reply);
    sessionCall("Start", "");
  }
  ~RemoteKeys() {
    sessionCall("Stop", "");
    sd_bus_flush_close_unref(bus);
  }
  void sessionCall(const char* method, const char* types, std::uint32_t key = 0, int down = 0) {
    if (session.empty()) return;
    if (types[0] == '\0') {
      sd_bus_call_method(bus, "org.gnome.Mutter.RemoteDesktop", session.c_str(),
                         "org.gnome.Mutter.RemoteDesktop.Session", method, nullptr, nullptr, "");
    } else {
      // The variadic arguments must match `types`: "ub" reads a 32-bit unsigned and then an int,
      // the form sd-bus takes a boolean in. The call waits for its reply, so a press is answered
      // before its release is sent.
      sd_bus_call_method(bus, "org.gnome.Mutter.RemoteDesktop", session.c_str(),
                         "org.gnome.Mutter.RemoteDesktop.Session", method, nullptr, nullptr, types,
                         key, down);
    }
  }
  void tap(std::uint32_t key) {
    sessionCall("NotifyKeyboardKeycode", "ub", key, 1);
    sessionCall("NotifyKeyboardKeycode", "ub", key, 0);
  }
};

// The Shell's CPU seconds per wall second while 20 keys a second are typed.
double shellLoadWhileTyping(pid_t shell, RemoteKeys& keys, double seconds) {
  const double startCpu = cpuSecondsOf(shell), start = nowSeconds();
  int typed = 0;
  while (nowSeconds() - start < seconds) {
    keys.tap(30);  // 'a'
    ++typed;
    // Due times count from the start, not from the last key, so time spent in the calls does not
    // lower the rate: after 40 keys the next is due at start + 2.0 s. When late, it types on
    // without sleeping.
    const double next = start + typed / 20.0;
    if (double wait = next - nowSeconds(); wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }
  // Divides by the time that really passed, which can overrun `seconds` a little. 0.5 CPU seconds
  // over 10 s give 0.05.
  return (cpuSecondsOf(shell) - startCpu) / (nowSeconds() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(5, std::atoi(argv[1])) : 50;
  const double typingSeconds = argc > 2 ? std::max(2.0, std::atof(argv[2])) : 10.0;
  const std::string state = "/tmp/tovrin-gnome-bench-" + std::to_string(::getpid());
  const std::string scripts = std::string(TOVRIN_SOURCE_DIR) + "/tests/gnome";
  if (std::system(("bash '" + scripts + "/start-gnome-shell.sh' '" + state + "' '" +
                   TOVRIN_HELPER_PATH + "' '" + TOVRIN_SOURCE_DIR + "'")
                      .c_str()) != 0) {
    std::fprintf(stderr, "the Shell did not start\n");
    return 1;
  }
  loadEnvironment(state + "/shell.env");
  // This program makes the bare call, so the extension must answer it too.
  {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::ofstream paths(state + "/data/gnome-shell/extensions/tovrin-helper@tovrin.com/helper-path",
                        std::ios::app);
    if (n > 0) paths << std::string(self, static_cast<std::size_t>(n)) << "\n";
  }
  pid_t shell = 0;
  std::ifstream(state + "/shell.pid") >> shell;

  sd_bus* session = nullptr;
  sd_bus_open_user(&session);
  sd_bus* bus = openPrivateConnection(session);
  if (bus == nullptr) {
    std::system(("bash '" + scripts + "/stop-gnome-shell.sh' '" + state + "'").c_str());
    return 1;
  }
  Child helper({TOVRIN_HELPER_PATH});
  helper.lineWith("\"hello\"");

  std::printf("snapshot round trip against one bare GetState call (medians of %d)\n", repetitions);
  // The snapshot's barrier is the Peer Ping of the private connection; "bus peer ms" is
  // the same ping through the session bus's daemon, where the extension spoke before.
  std::printf("%8s %12s %14s %8s %10s %10s %12s\n", "windows", "snapshot ms", "GetState ms",
              "ratio", "Ping ms", "peer ms", "bus peer ms");
  std::vector<std::unique_ptr<Child>> windows;
  int opened = 0;
  int id = 0;
  for (int target : {10, 100, 300}) {
    const int more = target - opened;
    windows.push_back(std::make_unique<Child>(
        std::vector<std::string>{"gjs", scripts + "/test-window.js", "bench",
                                 "com.tovrin.TestWindow", std::to_string(more)}));
    windows.back()->lineWith("ready", 60.0);
    opened = target;
    // Until the Shell shows them all.
    const double until = nowSeconds() + 60;
    int seen = 0;
    while (nowSeconds() < until) {
      helper.write("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}\n");
      seen = windowCount(helper.replyTo("snapshot", id));
      if (seen >= target) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::vector<double> snapshots, bare, pings, peerPings, busPeerPings;
    for (int i = 0; i < repetitions; ++i) {
      const double start = nowSeconds();
      helper.write("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}\n");
      helper.replyTo("snapshot", id);
      snapshots.push_back((nowSeconds() - start) * 1000);
      bare.push_back(bareCallMs(bus));
      pings.push_back(bareCallMs(bus, "Ping"));
      peerPings.push_back(bareCallMs(bus, "Ping", "org.freedesktop.DBus.Peer", "/"));
      busPeerPings.push_back(bareCallMs(session, "Ping", "org.freedesktop.DBus.Peer", "/",
                                        "com.tovrin.desktop.Shell"));
    }
    const double s = median(snapshots), b = median(bare);
    std::printf("%8d %12.3f %14.3f %8.3f %10.3f %10.3f %12.3f   (%d listed)\n", target, s, b, s / b,
                median(pings), median(peerPings), median(busPeerPings), seen);
  }
  windows.clear();

  // Typing into a focused window of ours.
  Child typedInto({"gjs", scripts + "/test-window.js", "typing"});
  typedInto.lineWith("ready", 30.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  RemoteKeys keys;
  const double idleLoad = shellLoadWhileTyping(shell, keys, typingSeconds);
  helper.write("{\"type\":\"setInputCounting\",\"on\":true}\n");
  helper.write("{\"type\":\"ping\",\"id\":999999}\n");
  helper.replyTo("pong", 999999);
  const double countingLoad = shellLoadWhileTyping(shell, keys, typingSeconds);
  helper.write("{\"type\":\"setInputCounting\",\"on\":false}\n");
  std::printf("\nShell CPU while typing 20 keys a second for %.0f s each\n", typingSeconds);
  std::printf("  helper not counting: %6.2f %% of one CPU\n", idleLoad * 100);
  std::printf("  helper counting:     %6.2f %% of one CPU\n", countingLoad * 100);
  std::printf("  added by counting:   %6.2f %% of one CPU (%.1f %% of the Shell's own)\n",
              (countingLoad - idleLoad) * 100,
              idleLoad > 0 ? (countingLoad - idleLoad) / idleLoad * 100 : 0.0);

  helper.write("{\"type\":\"quit\"}\n");
  sd_bus_flush_close_unref(bus);
  sd_bus_flush_close_unref(session);
  std::system(("bash '" + scripts + "/stop-gnome-shell.sh' '" + state + "'").c_str());
  return 0;
}
