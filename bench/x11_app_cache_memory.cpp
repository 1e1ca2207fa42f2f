// The helper's resident memory under a long stream of commands on a real X desktop
// with 100 windows: "appInfo" for pids spread over the pid space (mostly no process,
// some processes that are no applications, the window owners), "snapshot", "frontmost"
// and "ping", pipelined in rounds. Prints resident and private memory after 1,000,
// 10,000, 100,000 and 1,000,000 commands (or the count given), beside a helper without
// a desktop fed the same stream: what grows with the commands grows in both columns.

#include "bench/x11_bench_desktop.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tovrin::bench::LineChild;

class Stream {
 public:
  explicit Stream(pid_t windowOwner) : windowOwner_(windowOwner) {}

  // Sends commands until `total` have been sent since the first call, in rounds that
  // end with a ping whose pong says the round has been answered.
  void feed(LineChild& helper, long total) {
    constexpr int round = 500;
    while (sent_ < total) {
      std::string commands;
      for (int i = 0; i < round - 1 && sent_ < total; ++i, ++sent_) commands += next() + "\n";
      ++sent_;
      commands += "{\"type\":\"ping\",\"id\":" + std::to_string(++rounds_) + "}";
      helper.send(commands);
      if (helper.readReply("pong", rounds_, 60.0).empty()) {
        std::fprintf(stderr, "no answer after %ld commands\n", sent_);
        std::exit(1);
      }
    }
  }

 private:
  std::string next() {
    ++count_;
    if (count_ % 100 == 0) return "{\"type\":\"snapshot\",\"id\":2}";
    if (count_ % 100 == 50) return "{\"type\":\"frontmost\",\"id\":3}";
    if (count_ % 10 == 5)
      return "{\"type\":\"appInfo\",\"id\":4,\"pid\":" + std::to_string(windowOwner_) + "}";
    pid_ = pid_ % 4000000 + 7919;
    return "{\"type\":\"appInfo\",\"id\":5,\"pid\":" + std::to_string(pid_) + "}";
  }

  pid_t windowOwner_;
  long sent_ = 0;
  long rounds_ = 0;
  long count_ = 0;
  long pid_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  long total = argc > 1 ? std::atol(argv[1]) : 1000000;
  tovrin::bench::BenchDesktop desktop;
  if (!desktop.ok()) {
    std::fprintf(stderr, "no test desktop\n");
    return 1;
  }
  LineChild client({TOVRIN_TEST_CLIENT_PATH}, {});
  std::string ready = client.readLine();
  pid_t owner = static_cast<pid_t>(std::atol(ready.c_str() + 6));  // "ready PID"
  int mapped = 0;
  tovrin::bench::mapWindows(client, mapped, 100);

  LineChild onDesktop({TOVRIN_HELPER_PATH}, {});
  LineChild without({TOVRIN_HELPER_PATH}, {"DISPLAY="});
  onDesktop.readUntil("{\"type\":\"hello\"");
  without.readUntil("{\"type\":\"hello\"");

  std::printf("memory after a stream of commands, 100 windows (KiB, from /proc)\n");
  std::printf("%12s %14s %14s %14s %14s\n", "commands", "desktop RSS", "desktop priv", "none RSS",
              "none priv");
  Stream desktopStream(owner), withoutStream(owner);
  long firstRss = 0;
  for (long count = 1000; count <= total; count *= 10) {
    desktopStream.feed(onDesktop, count);
    withoutStream.feed(without, count);
    long rss = tovrin::bench::statusKiB(onDesktop.pid(), "VmRSS");
    if (firstRss == 0) firstRss = rss;
    std::printf(
        "%12ld %14ld %14ld %14ld %14ld\n", count, rss, tovrin::bench::privateKiB(onDesktop.pid()),
        tovrin::bench::statusKiB(without.pid(), "VmRSS"), tovrin::bench::privateKiB(without.pid()));
    std::fflush(stdout);
  }
  std::printf("desktop RSS growth from the first row: %ld KiB\n",
              tovrin::bench::statusKiB(onDesktop.pid(), "VmRSS") - firstRss);
  return 0;
}
