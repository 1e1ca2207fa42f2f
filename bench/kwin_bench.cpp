// The helper on a private headless KWin (it starts one of its own), two figures:
//
//   snapshot   the "snapshot" round trip with 10, 100 and 300 windows, beside one bare
//              script run in the same KWin that reports the window list over the bus
//              (load, run, the report received, unload), in the same run (medians, ms)
//   idle       CPU time (from /proc) of the helper with the windows mapped and nothing
//              changing, beside the helper on an X11 test desktop with as many windows
//
//   kwin_bench [repetitions, default 100] [seconds per idle spell, default 10]
//
// TOVRIN_KWIN_ROOT naming the Debian 13 root (scripts/desktop-root.sh) runs it on KWin 6.
//
// Prints figures; asserts nothing.

#include "bench/best_of_rounds.h"
#include "bench/x11_bench_desktop.h"
#include "tests/kwin/kwin_desktop.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using tovrin::bench::cpuShare;
using tovrin::bench::LineChild;
using tovrin::bench::medianMs;

// A bare script run: KWin loads a script that sends the window list to this process,
// which waits for it. The same work our script does once per report, plus the load.
class BareScript {
 public:
  explicit BareScript(const std::string& address) {
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0)
      throw std::runtime_error("no bus");
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("report", "s", "", &BareScript::onReport, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    sd_bus_add_object_vtable(bus_, nullptr, "/bench", "com.tovrin.Bench", vtable, this);
    const char* unique = nullptr;
    sd_bus_get_unique_name(bus_, &unique);
    path_ = "/tmp/tovrin-kwin-bench-" + std::to_string(getpid()) + ".js";
    std::ofstream(path_)
        << "var l = typeof workspace.windowList === 'function' ? workspace.windowList() : "
           "workspace.clientList();\nvar out = [];\n"
           "for (var i = 0; i < l.length; ++i) out.push({id: String(l[i].internalId), pid: "
           "l[i].pid, g: [l[i].frameGeometry.x, l[i].frameGeometry.y, l[i].frameGeometry.width, "
           "l[i].frameGeometry.height]});\n"
           "callDBus('"
        << unique << "', '/bench', 'com.tovrin.Bench', 'report', JSON.stringify(out));\n";
  }
  ~BareScript() {
    std::remove(path_.c_str());
    sd_bus_flush_close_unref(bus_);
  }

  std::size_t run() {
    received_ = 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_call_method(bus_, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                       &error, nullptr, "ss", path_.c_str(), "tovrin-bench");
    sd_bus_error_free(&error);
    // Each loaded script has an object of its own, but KWin 5 and 6 put it at different
    // paths; start runs every loaded script not running yet, on both, as the helper does.
    sd_bus_call_method(bus_, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start",
                       &error, nullptr, "");
    sd_bus_error_free(&error);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received_ == 0 && std::chrono::steady_clock::now() < deadline) {
      if (sd_bus_process(bus_, nullptr) > 0) continue;
      sd_bus_wait(bus_, 100'000);
    }
    sd_bus_call_method(bus_, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                       &error, nullptr, "s", "tovrin-bench");
    sd_bus_error_free(&error);
    return received_;
  }

 private:
  static int onReport(sd_bus_message* message, void* self, sd_bus_error*) {
    const char* text = nullptr;
    sd_bus_message_read(message, "s", &text);
    static_cast<BareScript*>(self)->received_ = text != nullptr ? std::string(text).size() : 1;
    return sd_bus_reply_method_return(message, "");
  }
  sd_bus* bus_ = nullptr;
  std::string path_;
  std::size_t received_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::atoi(argv[1]) : 100;
  double spell = argc > 2 ? std::atof(argv[2]) : 10.0;
  tovrin::testing::KwinDesktop kwin;
  std::vector<std::string> environment;
  for (const std::string& entry : kwin.helperEnvironment()) {
    if (entry.find('=') != std::string::npos) environment.push_back(entry);
  }
  auto client = kwin.waylandClient();
  BareScript bareScript(kwin.busAddress());
  LineChild helper({"/usr/bin/env", "-u", "DISPLAY", "-u", "SWAYSOCK", TOVRIN_HELPER_PATH},
                   environment);
  helper.readUntil("{\"type\":\"hello\"");

  std::printf("%8s %12s %16s %8s\n", "windows", "snapshot ms", "bare script ms", "ratio");
  int mapped = 0;
  long id = 0;
  for (int count : {10, 100, 300}) {
    for (; mapped < count; ++mapped) {
      client->command("map v" + std::to_string(mapped) + " 200 100 org.tovrin.Bench");
    }
    for (int i = 0; i < 5; ++i) {
      helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}");
      helper.readReply("snapshot", id);
    }
    double snapshot = medianMs(repetitions, [&] {
      helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}");
      helper.readReply("snapshot", id);
    });
    std::size_t bytes = 0;
    double bare = medianMs(std::max(5, repetitions / 5), [&] { bytes = bareScript.run(); });
    std::printf("%8d %12.3f %16.3f %8.3f   (report of %zu bytes)\n", count, snapshot, bare,
                snapshot / bare, bytes);
  }

  std::this_thread::sleep_for(std::chrono::seconds(1));
  double onKwin = cpuShare(helper.pid(), spell);
  tovrin::bench::BenchDesktop desktop;
  if (!desktop.ok()) {
    std::printf("\nidle: helper on KWin %.6f of one core (%d windows); no X11 desktop to compare\n",
                onKwin, mapped);
    return 0;
  }
  LineChild x11Client({TOVRIN_TEST_CLIENT_PATH}, {});
  x11Client.readLine();
  int x11Mapped = 0;
  tovrin::bench::mapWindows(x11Client, x11Mapped, mapped);
  LineChild onX11({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", TOVRIN_HELPER_PATH}, {});
  onX11.readUntil("{\"type\":\"hello\"");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double x11 = cpuShare(onX11.pid(), spell);
  std::printf("\nidle, %.0f s spells, CPU share of one core (%d windows):\n", spell, mapped);
  std::printf("  helper on KWin   %9.6f  (%.2fx the helper on X11)\n", onKwin,
              x11 > 0 ? onKwin / x11 : 0.0);
  std::printf("  helper on X11    %9.6f\n", x11);
  return 0;
}
